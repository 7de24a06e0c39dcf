// lumivra-cli: the editor's picture work without a window.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"

namespace lumivra::cli {

// The list is a local static, built on the first call. Code that runs during static initialisation
// can thus add commands through the returned reference, whatever order the source files are
// initialised in.
std::vector<TCliCommand>& Commands() {
    static std::vector<TCliCommand> commands;
    return commands;
}

} // namespace lumivra::cli

namespace {

using namespace lumivra::cli;

void PrintUsage(std::ostream& out) {
    out << "Usage: lumivra-cli [--help] [--version] COMMAND [ARGS...]\n";
    // Sorting works on a copy, so printing the help leaves the registered order alone.
    auto commands = Commands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    if (!commands.empty()) {
        out << "\nCommands:\n";
        for (const auto& c : commands) {
            out << "  " << c.Name;
            if (!c.Usage.empty()) out << " " << c.Usage;
            out << "\n      " << c.Summary << "\n";
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintUsage(std::cout);
        return 0;
    }
    if (first == "--version") {
        std::cout << "lumivra-cli " << LUMIVRA_VERSION << "\n";
        return 0;
    }
    for (const auto& c : Commands()) {
        if (c.Name != first) continue;
        // The command gets the arguments after its own name: "tile a b 2 3" passes four. Its
        // return value becomes the exit code. A usage error prints the syntax and gives 2, like
        // the other command-line mistakes here; a failure during the work gives 1.
        try {
            return c.Run(std::vector<std::string>(args.begin() + 1, args.end()));
        } catch (const EUsageError& e) {
            std::cerr << "lumivra-cli: " << e.what() << "\nUsage: lumivra-cli " << c.Name << " " << c.Usage << "\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "lumivra-cli: " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "lumivra-cli: unknown command or option '" << first << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
