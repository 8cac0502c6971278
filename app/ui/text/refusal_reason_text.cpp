/*
 * Translates the stored wording of a refusal by matching the text itself. Whole reasons are looked
 * up in a table first, then the two patterns that carry a variable part are tried, and what
 * matches none comes back unchanged. The stored strings here must therefore stay identical to the
 * ones the policy writes: a changed letter there makes the reason appear untranslated.
 */
#include "app/ui/text/refusal_reason_text.h"

#include <array>
#include <string>

#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The English text is also the lookup key for the translation. The array's size must equal its
// number of rows, as a spare row would have an empty stored text and a null key.
struct KnownReason {
    std::string_view stored;
    const char* english;
};

// The fixed reasons of the safety policy, word for word as it writes them, and their English keys.
constexpr std::array<KnownReason, 22> kKnownReasons{{
    {"caminho não é absoluto", "The path is not absolute"},
    {"raiz do disco é protegida", "The root of the disk is protected"},
    {"caminho contém traversal", "The path steps up through “..”"},
    {"caminho contém caractere nulo", "The path contains a null character"},
    {"caminho contém caracteres de controle", "The path contains control characters"},
    {"protegido pela sua lista de exceções", "Protected by your list of exceptions"},
    {"configuração, memória ou credencial de ferramenta de IA",
     "Settings, memory or credentials of an AI tool"},
    {"sua pasta pessoal não pode ser removida", "Your home folder cannot be removed"},
    {"pastas pessoais não podem ser removidas", "Home folders cannot be removed"},
    {"sua pasta Library não pode ser movida inteira", "Your Library folder cannot be moved as a whole"},
    {"área protegida do usuário (chaves ou iCloud Drive)",
     "A protected area of your account (keys or cloud files)"},
    {"pasta Library de usuário não pode ser movida inteira",
     "A user’s Library folder cannot be moved as a whole"},
    {"diretório estrutural é protegido", "A structural folder of the system is protected"},
    {"conteúdo de /usr é protegido", "The contents of /usr are protected"},
    {"área do sistema em /private é protegida", "A system area under /private is protected"},
    {"raiz de área temporária é protegida", "The root of a temporary area is protected"},
    {"aplicativo essencial do sistema", "An essential application of the system"},
    {"conteúdo da pasta pessoal de outro usuário é protegido", "Another user’s home folder is protected"},
    {"área protegida do usuário (chaves SSH, GnuPG ou senhas)",
     "A protected area of your account (SSH keys, GnuPG or passwords)"},
    {"arquivo de chaves ou senhas é protegido", "A file of keys or passwords is protected"},
    {"dados do próprio Novra (histórico e preferências) são protegidos",
     "Novra’s own data (its history and preferences) is protected"},
    {"pasta contém itens protegidos", "This folder holds protected items"},
}};

constexpr std::string_view kSystemFolderStart = "diretório do sistema é protegido (";
constexpr std::string_view kSymlinkStart = "symlink no caminho leva a área protegida: ";

}  // namespace

QString refusalReasonText(std::string_view stored) {
    for (const KnownReason& reason : kKnownReasons) {
        if (stored == reason.stored) return localizedText(reason.english);
    }
    // The size check asks for at least one character between the parentheses; without a folder
    // name the text falls through to the end.
    if (stored.starts_with(kSystemFolderStart) && stored.ends_with(')') &&
        stored.size() > kSystemFolderStart.size() + 1) {
        // The last 1 drops the closing parenthesis: a stored text ending in "(/etc)" yields
        // "/etc".
        const std::string_view folder =
            stored.substr(kSystemFolderStart.size(), stored.size() - kSystemFolderStart.size() - 1);
        return localizedText("The system folder %@ is protected", {std::string(folder)});
    }
    // What follows the prefix is a complete reason of its own, so it goes through this same
    // function. Each pass removes the prefix, so the recursion ends.
    if (stored.starts_with(kSymlinkStart)) {
        return localizedText("A link in the path leads to a protected place: %@",
                             {refusalReasonText(stored.substr(kSymlinkStart.size())).toStdString()});
    }
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
}

}  // namespace novra
