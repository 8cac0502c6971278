/*
 * Builds the answers that carry a value by joining fixed Portuguese wording with the path, reason,
 * seconds or status it is given, inserted as it stands without checking, shortening or translating
 * it.
 */
#include "shared/privileged/privileged_messages.h"

namespace novra::privileged_messages {

std::string toolNotFound(std::string_view path) {
    return "ferramenta do sistema não encontrada: " + std::string(path);
}

std::string cannotRun(std::string_view reason) { return "não foi possível executar: " + std::string(reason); }

std::string timedOut(long long seconds) {
    return "a ferramenta não terminou em " + std::to_string(seconds) + " s e foi interrompida";
}

std::string exitedWithStatus(int status) {
    return "a ferramenta terminou com código " + std::to_string(status);
}

}  // namespace novra::privileged_messages
