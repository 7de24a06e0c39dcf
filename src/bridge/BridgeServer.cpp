/*
 * Serves plug-in runs over a framed pipe, one at a time. Serve greets the editor, then turns each
 * Run frame into a call of Run and its result into a Done frame. Run copies the shared pixels into
 * rasters of its own, lets the filter host work on those, and copies the outcome back before Done
 * goes out, so the pixels are in place when the editor reads that frame. Progress, phase and
 * colour frames go out from inside Run.
 */
#include "bridge/BridgeServer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/plugins/PSFilterHost.h"

namespace lumivra::bridge {

TBridgeServer::TBridgeServer(TBridgeChannel& channel, std::shared_ptr<TPluginPlatform> platform)
    : FChannel(channel), FPlatform(std::move(platform)) {}

// A failed write may have left part of a frame in the pipe, so FPipeBroken stays set and later
// calls return false without writing.
bool TBridgeServer::Send(EMessage type, const TWriter& payload) {
    if (FPipeBroken) return false;
    const std::vector<std::uint8_t> frame = EncodeFrame(type, payload);
    if (!FChannel.Write(frame.data(), frame.size())) FPipeBroken = true;
    return !FPipeBroken;
}

// False means the pipe ended or failed, in the header or in the payload. A frame of length 0 has
// no payload to read and counts as complete.
bool TBridgeServer::ReadFrame(TFrameHeader& header, std::vector<std::uint8_t>& payload) {
    std::uint8_t bytes[kFrameHeaderSize];
    if (!FChannel.Read(bytes, sizeof bytes)) return false;
    header = DecodeHeader(bytes);
    payload.resize(header.Length);
    return header.Length == 0 || FChannel.Read(payload.data(), header.Length);
}

// Exit codes: 0 after Quit or when reading ends, 1 when the greeting or a result cannot be sent, 2
// after a protocol error.
int TBridgeServer::Serve() {
    THello hello;
    hello.AddressBits = std::uint32_t(sizeof(void*) * 8);
    if (!Send(EMessage::Hello, Encode(hello))) return 1;
    TFrameHeader header;
    std::vector<std::uint8_t> payload;
    try {
        while (ReadFrame(header, payload)) {
            switch (header.Type) {
            case EMessage::Quit: return 0;
            case EMessage::Run: {
                const TRunResult result = Run(DecodeRun(payload));
                if (!Send(EMessage::Done, Encode(result))) return 1;
                break;
            }
            default: break;  // nothing else is asked of the bridge between runs
            }
        }
    } catch (const EProtocolError&) {
        return 2;  // the editor will see the pipe close and start a new bridge
    }
    return 0;
}

TRunResult TBridgeServer::Run(const TRunRequest& q) {
    TRunResult result;
    const auto size = SharedFileSize(q.Width, q.Height);
    if (!size) {
        result.Status = ERunStatus::HostError;
        result.Message = "The picture is empty.";
        return result;
    }
    try {
        std::unique_ptr<TSharedView> view = FChannel.Map(q.SharedPath, *size);
        if (!view) {
            result.Status = ERunStatus::HostError;
            result.Message = "The plug-in bridge could not open the shared picture file.";
            return result;
        }
        const int w = int(q.Width), h = int(q.Height);
        // The shared file holds three colour bytes per pixel, then one mask byte per pixel. At 100
        // by 50 the colours take 15000 bytes and the mask's 5000 start at offset 15000.
        const std::size_t colourBytes = std::size_t(q.Width) * q.Height * 3;
        TRaster in(w, h), buffer(w, h);
        std::memcpy(in.Data(), view->Data(), colourBytes);
        std::memcpy(buffer.Data(), view->Data(), colourBytes);
        TByteMap mask(w, h);
        std::memcpy(mask.Data(), view->Data() + colourBytes, std::size_t(q.Width) * q.Height);

        TPSFilterHost host(FPlatform);
        host.ResetPlatformData();
        host.SetInBuffer(&in);
        host.SetBuffer(&buffer);
        host.SetMask(q.HasMask ? &mask : nullptr);
        // Starts at -1 so that 0 percent is sent too. With a total of 300, done values 0, 1 and 2
        // all give 0 and send one message; 3 gives 1 and sends the next.
        int lastPercent = -1;
        host.OnProgress = [this, &lastPercent](TPSFilterHost&, std::int32_t done, std::int32_t total) {
            // One message per percent is plenty for a progress bar.
            const int percent = total > 0 ? int(std::int64_t(done) * 100 / total) : 0;
            if (percent == lastPercent) return;
            lastPercent = percent;
            Send(EMessage::Progress, Encode(TProgress{done, total}));
        };
        // Called while the plug-in is running, and blocks until the editor's ColorReply arrives;
        // other frames except Quit are dropped. When the editor is gone the process exits on the
        // spot, as there is no answer to give the plug-in.
        host.OnColorServices = [this](TPSFilterHost&, TColorServicesInfo& info) {
            TColorExchange x;
            x.Selector = info.selector;
            x.SourceSpace = info.sourceSpace;
            x.ResultSpace = info.resultSpace;
            x.ResultGamutValid = info.resultGamutValid;
            x.ResultInGamut = info.resultInGamut;
            for (int i = 0; i < 4; ++i) x.Components[std::size_t(i)] = info.colorComponents[i];
            if (!Send(EMessage::ColorRequest, Encode(x))) std::_Exit(0);  // the editor has gone
            TFrameHeader header;
            std::vector<std::uint8_t> payload;
            for (;;) {
                if (!ReadFrame(header, payload)) std::_Exit(0);
                if (header.Type == EMessage::Quit) std::_Exit(0);
                if (header.Type == EMessage::ColorReply) break;
            }
            const TColorExchange a = DecodeColor(payload);
            info.selector = a.Selector;
            info.sourceSpace = a.SourceSpace;
            info.resultSpace = a.ResultSpace;
            info.resultGamutValid = a.ResultGamutValid;
            info.resultInGamut = a.ResultInGamut;
            for (int i = 0; i < 4; ++i) info.colorComponents[i] = a.Components[std::size_t(i)];
        };

        TPSPluginInfo plugin;
        plugin.FileName = q.ModulePath;
        plugin.EntryPoint = q.EntryPoint;
        plugin.Name = q.Name;
        plugin.FilterCases = q.FilterCases;
        Send(EMessage::Phase, EncodePhase(EPhase::Loading));
        if (!host.LoadPlugin(plugin)) {
            host.UnloadPlugin();
            result.Status = ERunStatus::NotLoaded;
            return result;
        }
        try {
            host.PrepareRun();
            bool completed = true;
            if (q.ShowDialog) {
                Send(EMessage::Phase, EncodePhase(EPhase::Dialog));
                completed = host.SendParameters();
            }
            if (completed) {
                Send(EMessage::Phase, EncodePhase(EPhase::Filtering));
                completed = host.RunFilter();
            }
            // Stopped covers both a dialog that did not complete, in which case RunFilter is not
            // called, and a filter that did not.
            result.Status = completed ? ERunStatus::Completed : ERunStatus::Stopped;
        } catch (const EPluginError& e) {
            result.Status = ERunStatus::PluginError;
            result.Code = e.Code();
            result.Message = e.what();
        }
        host.UnloadPlugin();
        // After a plug-in error the shared pixels stay untouched. A stopped run is copied back
        // like a completed one.
        if (result.Status == ERunStatus::Completed || result.Status == ERunStatus::Stopped) {
            std::memcpy(view->Data(), buffer.Data(), colourBytes);
            result.WroteBack = true;
        }
    } catch (const EProtocolError&) {
        // Left to Serve, which ends the bridge; a HostError result would keep it serving after a
        // message it could not decode.
        throw;
    } catch (const std::bad_alloc&) {
        result = {};
        result.Status = ERunStatus::HostError;
        result.Message = "The plug-in bridge ran out of memory.";
    } catch (const std::exception& e) {
        result = {};
        result.Status = ERunStatus::HostError;
        result.Message = e.what();
    }
    return result;
}

} // namespace lumivra::bridge
