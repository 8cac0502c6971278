#pragma once
// The helper's fixed answers besides the operations' success sentences. They are shown to the user as
// they arrive and are not localized.

#include <string>
#include <string_view>

namespace novra::privileged_messages {

inline constexpr std::string_view kUnknownOperation = "operação desconhecida";
inline constexpr std::string_view kExecutableNotAllowed = "executável não permitido";

// "ferramenta do sistema não encontrada: " and the path.
std::string toolNotFound(std::string_view path);
// "não foi possível executar: " and the reason.
std::string cannotRun(std::string_view reason);
// "a ferramenta não terminou em <seconds> s e foi interrompida".
std::string timedOut(long long seconds);
// "a ferramenta terminou com código " and the status.
std::string exitedWithStatus(int status);

}  // namespace novra::privileged_messages
