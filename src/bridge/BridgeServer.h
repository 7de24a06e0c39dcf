#pragma once
// The bridge's side of the editor's pipe: reads run requests, runs each plug-in with
// TPSFilterHost over the shared file's pixels, and answers with progress, colour requests
// and the run's end. The operating system's parts (the pipe, mapping the shared file) come
// from a TBridgeChannel, so the same server runs in the Windows program and in a native
// build the tests use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/plugins/BridgeProtocol.h"
#include "core/plugins/PluginPlatform.h"

namespace lumivra::bridge {

// A mapped view of the shared file; unmapped when destroyed.
class TSharedView {
public:
    virtual ~TSharedView() = default;
    virtual std::uint8_t* Data() = 0;
};

class TBridgeChannel {
public:
    virtual ~TBridgeChannel() = default;
    // Reads exactly n bytes; false at the end of the pipe or on an error.
    virtual bool Read(void* data, std::size_t n) = 0;
    // Writes all n bytes; false when the editor has gone.
    virtual bool Write(const void* data, std::size_t n) = 0;
    // Maps size bytes of the named file for reading and writing; nullptr when it cannot.
    virtual std::unique_ptr<TSharedView> Map(const std::string& path, std::size_t size) = 0;
};

class TBridgeServer {
public:
    TBridgeServer(TBridgeChannel& channel, std::shared_ptr<TPluginPlatform> platform);
    // Says hello, then serves requests until Quit or the end of the pipe. Returns the exit code.
    int Serve();

    // Sends one frame (also used by the crash handler, which has nothing else).
    bool Send(EMessage type, const TWriter& payload);

private:
    bool ReadFrame(TFrameHeader& header, std::vector<std::uint8_t>& payload);
    TRunResult Run(const TRunRequest& request);

    TBridgeChannel& FChannel;
    std::shared_ptr<TPluginPlatform> FPlatform;
    bool FPipeBroken = false;
};

} // namespace lumivra::bridge
