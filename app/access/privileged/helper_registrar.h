#pragma once
// Registers the privileged helper with the system: the installed setup step, run as root through
// pkexec (which asks an administrator to authenticate). Blocks until the step has ended.

#include <optional>
#include <string>

namespace novra {

// Why a registration did not happen: where it failed, its code and a readable description.
struct RegistrationFailure {
    std::string domain;
    int code = 0;
    std::string description;

    bool operator==(const RegistrationFailure&) const = default;
};

class HelperRegistrar {
public:
    virtual ~HelperRegistrar() = default;
    // None when the step succeeded.
    virtual std::optional<RegistrationFailure> registerHelper() = 0;
};

class PkexecHelperRegistrar final : public HelperRegistrar {
public:
    // Runs "/usr/bin/pkexec `setupStep`" with no other argument.
    explicit PkexecHelperRegistrar(std::string setupStep);
    // The setup step of this installation: <install prefix>/libexec/novra/novra-privileged-setup.
    PkexecHelperRegistrar();

    // Fails with domain "posix" and the errno when pkexec cannot be started, and with domain "pkexec"
    // and its exit status (126: the request was dismissed) when the step did not complete.
    std::optional<RegistrationFailure> registerHelper() override;

private:
    std::string setupStep_;
};

}  // namespace novra
