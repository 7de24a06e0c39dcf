// "plugins": lists the filter plug-ins found under a folder, one line per PIPL record.
#include <cstdio>
#include <string>

#include "cli/CliCommand.h"
#include "core/plugins/PluginList.h"

namespace {

using namespace lumivra;

// Fields are tab-separated and records one per line, so characters that would break
// either (a name holding a tab or a line break) are shown as spaces.
std::string Field(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

int RunPlugins(const std::vector<std::string>& args) {
    if (args.size() != 1) throw cli::EUsageError("expected one folder");
    TPSPluginList list;
    list.Scan(args[0], true);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const TPSPluginInfo& p = list[i];
        std::printf("%zu\t%d\t%s\t%s\t%s\t%d\t%02x\t%s\n", i, int(p.Kind), Field(p.Category).c_str(),
                    Field(p.Name).c_str(), Field(p.EntryPoint).c_str(), int(p.Version),
                    unsigned(p.FilterCases[1].Flags1), Field(p.FileName).c_str());
    }
    return 0;
}

const cli::TRegistration reg{{"plugins", "DIR",
                              "List the filter plug-ins under a folder: index, kind, category, name, entry point, "
                              "version, filter case 2 flags, file",
                              &RunPlugins}};

} // namespace
