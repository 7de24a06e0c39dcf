#pragma once
// Failures of the core are exceptions that carry the message text the user sees.
#include <stdexcept>
#include <string>

namespace lumivra {

// Base of every error the program raises on purpose; the app shows what() in its
// standard error box, the CLI prints it on stderr.
class ELumivraError : public std::runtime_error {
public:
    explicit ELumivraError(const std::string& message) : std::runtime_error(message) {}
};

// A text that cannot be converted to a number (for example "1.5" read as an integer).
class EConvertError : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

// A picture or raster too large to allocate, or with an impossible size.
class ESizeError : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

} // namespace lumivra
