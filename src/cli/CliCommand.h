#pragma once
// Sub-commands of lumivra-cli. Each lives in a file of its own and registers itself:
//
//   static const lumivra::cli::TRegistration reg{{"effect", "EFFECT IN OUT [P1..P4]",
//       "Apply a named effect", &RunEffect}};
//
// A command returns the process exit code. Bad usage throws EUsageError (exit 2); any
// ELumivraError gives its message on stderr and exit 1.
#include <string>
#include <vector>

#include "core/Errors.h"

namespace lumivra::cli {

class EUsageError : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

struct TCliCommand {
    std::string Name;
    std::string Usage;    // arguments after the name
    std::string Summary;  // one line for --help
    int (*Run)(const std::vector<std::string>& args);
};

std::vector<TCliCommand>& Commands();

struct TRegistration {
    explicit TRegistration(TCliCommand command) { Commands().push_back(std::move(command)); }
};

} // namespace lumivra::cli
