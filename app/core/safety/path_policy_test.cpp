/*
 * Checks PathPolicy against tables of paths, each with the exact Portuguese refusal sentence it
 * must give, or no reason when removal is allowed. One row is often put to several entry points,
 * which must agree wherever no link or flag sets them apart. Most tests judge path strings that
 * need not exist. Those on folder contents, links and the policy for a run build real files in a
 * temporary folder, and the last of these also replaces environment variables the policy reads. A
 * closing table covers the separate media-library check.
 */
#include "app/core/safety/path_policy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/safety/user_whitelist_store.h"
#include "platform/fs/path_rules.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Reason = std::optional<std::string>;
// Converts to an empty Reason in the tables and also compares directly with a returned optional,
// so a row reads as a verdict.
constexpr std::nullopt_t allowed = std::nullopt;

// These sentences are spelled out here instead of being taken from the policy, so any change of
// wording there fails the tests. Since reasons are stored as well as shown, such a change also
// affects what was stored earlier.
const std::string aiData = "configuração, memória ou credencial de ferramenta de IA";
const std::string exception = "protegido pela sua lista de exceções";
// Stands for the folder itself, not its contents: /opt gets this sentence, while
// /opt/google/chrome/chrome gets the system-folder sentence naming /opt.
const std::string structural = "diretório estrutural é protegido";
// The home is compared in exact case here, so with the home /home/u the path /home/U/x counts as
// someone else's and gets this sentence.
const std::string otherUsersContents = "conteúdo da pasta pessoal de outro usuário é protegido";
const std::string userSecrets = "área protegida do usuário (chaves SSH, GnuPG ou senhas)";
// Given to a folder that is not protected data itself but has some below it: /mnt/data is refused
// this way because the linked tool folder /mnt/data/claude lies inside. A folder holding one of
// the user's exceptions gets the exception's sentence instead.
const std::string holdsProtected = "pasta contém itens protegidos";
const std::string ownData = "dados do próprio Novra (histórico e preferências) são protegidos";

// `entry` is the rule's own spelling, not the path's: /SYSTEM/Library/x is expected to be refused
// with "/System" in the brackets.
std::string systemFolder(const std::string& entry) {
    return "diretório do sistema é protegido (" + entry + ")";
}

// Besides one exception, this policy knows that /Users/u/.claude leads to /Volumes/Data/claude.
// Files at that second place are therefore judged as the tool's own: settings.json there is
// refused, statsig/x is not, and the neighbour claudex is untouched by the rule.
const PathPolicy macHome{
    {"/Users/u/Projects/keep"}, "/Users/u", {{"/Volumes/Data/claude", "/Users/u/.claude"}}};
// The same arrangement for a Linux home. Rules for both platforms apply whatever the home looks
// like, which is why some rows below pair a Linux path with the other policy, such as /mnt with
// macHome.
const PathPolicy linuxHome{{"/home/u/Projects/keep"}, "/home/u", {{"/mnt/data/claude", "/home/u/.claude"}}};

constexpr ValidationFlags noFlags{};
// Lifts the control-character rule for the last name only. Under it "files/line\nbreak" may go,
// but "files/bad\tdir/x" stays refused because the tab sits in a parent folder's name.
constexpr ValidationFlags trashEmptying{.forTrashEmptying = true};
// Opens an application's folder below the home's Library, such as Application Support/Claude, but
// neither the Library itself nor the Linux counterpart .config/Claude, which stays refused as
// holding protected items.
constexpr ValidationFlags ownedUninstall{.forOwnedUninstall = true};
constexpr ValidationFlags selfUninstall{.forSelfUninstall = true};

// A row points at one of the two constant policies above, so one table can mix both homes without
// copying a policy per row. The pointer owns nothing.
struct ValidateCase {
    const PathPolicy* policy;
    std::string path;
    ValidationFlags flags;
    Reason expected;
};

// None of these paths has a link on the way, so resolving links must give the same answer.
TEST(PathPolicyTest, RefusesOrAllowsEachPathWithItsReason) {
    // Where several rules fit a path, the row fixes which one answers. /usr/bin/x stops at the
    // rule for the contents of /usr; /usr/local/bin/x passes that rule and is then caught by the
    // later list entry /usr, hence the different sentence. Likewise /private/var/db/diagnostics/x
    // lies in a temporary area, yet the /private/var/db prefix wins. The row with the null
    // character passes the length 12 explicitly, since a plain literal would end at the null and
    // test /Users/u/a instead.
    const std::vector<ValidateCase> cases = {
        {&macHome, "relative/path", noFlags, "caminho não é absoluto"},
        {&macHome, "", noFlags, "caminho não é absoluto"},
        {&macHome, "/", noFlags, "raiz do disco é protegida"},
        {&macHome, "///", noFlags, "raiz do disco é protegida"},
        {&macHome, "/Users/a/./b", noFlags, "caminho contém traversal"},
        {&macHome, "/Users/a/../b", noFlags, "caminho contém traversal"},
        {&macHome, std::string("/Users/u/a\0b", 12), noFlags, "caminho contém caractere nulo"},
        {&macHome, "/Users/u/Downloads/line\nbreak", noFlags, "caminho contém caracteres de controle"},
        {&macHome, "/Users/u/Downloads/del\x7f", noFlags, "caminho contém caracteres de controle"},
        {&linuxHome, "/home/u/.local/share/Trash/files/line\nbreak", trashEmptying, allowed},
        {&linuxHome, "/home/u/.local/share/Trash/files/line\nbreak", noFlags,
         "caminho contém caracteres de controle"},
        {&linuxHome, "/home/u/.local/share/Trash/files/bad\tdir/x", trashEmptying,
         "caminho contém caracteres de controle"},

        // The user's exceptions: exact and case-sensitive.
        {&macHome, "/Users/u/Projects/keep", noFlags, exception},
        {&macHome, "/Users/u/Projects/keep/a", noFlags, exception},
        {&macHome, "/Users/u/Projects/keep/", noFlags, exception},
        {&macHome, "/Users/u/Projects/keeper", noFlags, allowed},
        {&macHome, "/Users/u/projects/keep", noFlags, allowed},

        // System areas.
        {&macHome, "/SYSTEM/Library/x", noFlags, systemFolder("/System")},
        {&macHome, "/Users", noFlags, structural},
        {&macHome, "/usr/bin/x", noFlags, "conteúdo de /usr é protegido"},
        {&macHome, "/usr/local/bin/x", noFlags, systemFolder("/usr")},
        {&macHome, "/private/tmp", noFlags, structural},
        {&macHome, "/private/var/folders", noFlags, "raiz de área temporária é protegida"},
        {&macHome, "/private/var/folders/ab/x", noFlags, allowed},
        {&macHome, "/private/var/vm/x", noFlags, "área do sistema em /private é protegida"},
        {&macHome, "/private/var/db/diagnostics/x", noFlags, systemFolder("/private/var/db")},
        {&macHome, "/Applications/Safari.app/Contents", noFlags, "aplicativo essencial do sistema"},
        {&macHome, "/Applications/Other.app", noFlags, allowed},

        // Home folders.
        {&macHome, "/Users/u", noFlags, "sua pasta pessoal não pode ser removida"},
        {&macHome, "/Users/v", noFlags, "pastas pessoais não podem ser removidas"},
        {&macHome, "/Users/v/Library", noFlags, "pasta Library de usuário não pode ser movida inteira"},
        {&macHome, "/Users/u/Library/Mobile Documents/x", noFlags,
         "área protegida do usuário (chaves ou iCloud Drive)"},
        {&macHome, "/Users/u/Library/Caches/x", noFlags, allowed},
        // The Library holds AI-tool data, but its own rule says better why it stays.
        {&macHome, "/Users/u/Library", noFlags, "sua pasta Library não pode ser movida inteira"},
        {&macHome, "/Users/u/Library", ownedUninstall, "sua pasta Library não pode ser movida inteira"},

        // AI-tool data, in the home folder and where a linked tool folder leads.
        {&macHome, "/Users/u/.claude/settings.json", noFlags, aiData},
        {&macHome, "/Users/u/Library/Application Support/Claude", noFlags, holdsProtected},
        {&macHome, "/Users/u/Library/Application Support/Claude", ownedUninstall, allowed},
        {&macHome, "/Volumes/Data/claude/settings.json", noFlags, aiData},
        {&macHome, "/VOLUMES/data/Claude/Settings.json", noFlags, aiData},
        {&macHome, "/Volumes/Data", noFlags, holdsProtected},
        {&macHome, "/Volumes/Data/claude/projects/cache", noFlags, holdsProtected},
        {&macHome, "/Volumes/Data/claude/statsig/x", noFlags, allowed},
        {&macHome, "/Volumes/Data/claudex/settings.json", noFlags, allowed},

        // Linux homes and system areas.
        {&linuxHome, "/home/u", noFlags, "sua pasta pessoal não pode ser removida"},
        {&linuxHome, "/home/u/.cache/thumbnails/x.png", noFlags, allowed},
        {&linuxHome, "/home/u/Projects/keep/a", noFlags, exception},
        {&linuxHome, "/home/v", noFlags, "pastas pessoais não podem ser removidas"},
        {&linuxHome, "/home/v/Documents/x", noFlags, otherUsersContents},
        {&linuxHome, "/home/U/x", noFlags, otherUsersContents},
        {&linuxHome, "/home/u/.ssh", noFlags, userSecrets},
        {&linuxHome, "/home/u/.ssh/id_ed25519", noFlags, userSecrets},
        {&linuxHome, "/home/u/.gnupg/pubring.kbx", noFlags, userSecrets},
        {&linuxHome, "/home/u/.local/share/keyrings/login.keyring", noFlags, userSecrets},
        {&linuxHome, "/home/u/.password-store/mail.gpg", noFlags, userSecrets},
        {&linuxHome, "/home/u/.sshx", noFlags, allowed},
        {&linuxHome, "/home/u/.config/Claude/Local Storage/leveldb", noFlags, aiData},
        {&linuxHome, "/home/u/.config/Claude", ownedUninstall, holdsProtected},
        {&linuxHome, "/home/u/.config/Claude/logs/main.log", noFlags, allowed},
        {&linuxHome, "/home/u/.config/Cursor/User/globalStorage/state.vscdb", noFlags, aiData},
        {&linuxHome, "/mnt/data/claude/settings.json", noFlags, aiData},
        {&linuxHome, "/mnt/data", noFlags, holdsProtected},
        {&linuxHome, "/boot/vmlinuz", noFlags, systemFolder("/boot")},
        {&linuxHome, "/dev/sda", noFlags, systemFolder("/dev")},
        {&linuxHome, "/proc/1/mem", noFlags, systemFolder("/proc")},
        {&linuxHome, "/sys/kernel", noFlags, systemFolder("/sys")},
        {&linuxHome, "/run/user/1000/x", noFlags, systemFolder("/run")},
        {&linuxHome, "/root/.bashrc", noFlags, systemFolder("/root")},
        {&linuxHome, "/etc/passwd", noFlags, systemFolder("/etc")},
        {&linuxHome, "/lib/x", noFlags, systemFolder("/lib")},
        {&linuxHome, "/lib32/x", noFlags, systemFolder("/lib32")},
        {&linuxHome, "/lib64/x", noFlags, systemFolder("/lib64")},
        {&linuxHome, "/libx32/x", noFlags, systemFolder("/libx32")},
        {&linuxHome, "/libfoo/x", noFlags, allowed},
        // Software an administrator installed: all of /usr, /usr/local included, and /opt.
        {&linuxHome, "/usr/local", noFlags, systemFolder("/usr")},
        {&linuxHome, "/usr/local/cuda-13.0/lib64/libcudart.so", noFlags, systemFolder("/usr")},
        {&linuxHome, "/opt", noFlags, structural},
        {&linuxHome, "/opt/google/chrome/chrome", noFlags, systemFolder("/opt")},
        {&linuxHome, "/optical/x", noFlags, allowed},
        // A folder that holds protected items says so, not what one of them is.
        {&linuxHome, "/home/u/.local", noFlags, holdsProtected},
        {&linuxHome, "/home/u/.local/share", noFlags, holdsProtected},
        {&linuxHome, "/home/u/.config", noFlags, holdsProtected},
        {&linuxHome, "/home/u/.config/Claude", noFlags, holdsProtected},
        {&linuxHome, "/home/u/.local/share/Steam", noFlags, allowed},
        {&linuxHome, "/srv/www/index.html", noFlags, systemFolder("/srv")},
        {&linuxHome, "/snap/core/x", noFlags, systemFolder("/snap")},
        {&linuxHome, "/var", noFlags, structural},
        {&linuxHome, "/var/cache/apt/x.deb", noFlags, "área do sistema em /private é protegida"},
        // Temporary areas pass the rule above; the Linux list still refuses everything below /var.
        {&linuxHome, "/var/tmp/x", noFlags, systemFolder("/var")},
        {&linuxHome, "/var/log/syslog.1", noFlags, systemFolder("/var")},
        {&linuxHome, "/run/media/u/USB", noFlags, systemFolder("/run")},
        {&linuxHome, "/run/media/u/USB/photo.jpg", noFlags, allowed},
        {&linuxHome, "/media", noFlags, structural},
        {&macHome, "/mnt", noFlags, structural},
        {&linuxHome, "/media/u/USB/photo.jpg", noFlags, allowed},
    };
    for (const auto& c : cases) {
        // The home is part of the trace because the same path can have a different answer under
        // the other policy.
        SCOPED_TRACE(c.path + " home " + c.policy->homeDirectory());
        EXPECT_EQ(c.policy->validate(c.path, c.flags), c.expected);
        EXPECT_EQ(c.policy->validateResolvingSymlinks(c.path, c.flags), c.expected);
        const bool noFlag = !c.flags.forTrashEmptying && !c.flags.forOwnedUninstall;
        // validateStandardized takes no flags and requires a path that standardising leaves
        // unchanged. Rows with a flag, or with a trailing slash as in Projects/keep/, break that
        // precondition and are put to the other two methods only.
        if (noFlag && fs::standardizePath(c.path) == c.path) {
            EXPECT_EQ(c.policy->validateStandardized(c.path), c.expected);
        }
    }
}

// Keys, keyrings and password stores are refused by their names wherever they lie, here where a cache
// folder would otherwise offer them; names that merely look alike are not.
TEST(PathPolicyTest, SecretFilesAreRefusedByName) {
    const std::string secretFile = "arquivo de chaves ou senhas é protegido";
    // Paths directly below this folder are otherwise allowed, as the rows with harmless names
    // show, so a refusal here can only come from the file's name.
    const std::string cache = "/home/u/.cache/";
    // The match is on the whole last name or its ending, without regard to case: ID_ED25519 and
    // server.key are refused, while id_rsa.pub, logins.json.bak and a file called just "keyring"
    // are not. Key material is told from public parts too: secring.gpg is refused and pubring.gpg
    // allowed, privkey.pem refused and cert.pem allowed.
    const std::vector<ValidateCase> cases = {
        {&linuxHome, cache + "id_rsa", noFlags, secretFile},
        {&linuxHome, cache + "old/ID_ED25519", noFlags, secretFile},
        {&linuxHome, cache + "id_ecdsa", noFlags, secretFile},
        {&linuxHome, cache + "id_dsa", noFlags, secretFile},
        {&linuxHome, cache + "app/login.keyring", noFlags, secretFile},
        {&linuxHome, cache + "mozilla/key4.db", noFlags, secretFile},
        {&linuxHome, cache + "mozilla/key3.db", noFlags, secretFile},
        {&linuxHome, cache + "mozilla/logins.json", noFlags, secretFile},
        {&linuxHome, cache + "Passwords.kdbx", noFlags, secretFile},
        {&linuxHome, cache + "gnupg-copy/secring.gpg", noFlags, secretFile},
        {&linuxHome, cache + "tls/server.key", noFlags, secretFile},
        {&linuxHome, cache + "tls/privkey.pem", noFlags, secretFile},
        {&linuxHome, "/media/u/USB/backup/id_rsa", noFlags, secretFile},
        {&linuxHome, cache + "id_rsa.pub", noFlags, allowed},
        {&linuxHome, cache + "tls/cert.pem", noFlags, allowed},
        {&linuxHome, cache + "gnupg-copy/pubring.gpg", noFlags, allowed},
        {&linuxHome, cache + "keyring", noFlags, allowed},
        {&linuxHome, cache + "mozilla/logins.json.bak", noFlags, allowed},
        // What lies in the Trash the user put there; emptying it is theirs to ask.
        {&linuxHome, "/home/u/.local/share/Trash/files/id_rsa", trashEmptying, allowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.policy->validate(c.path, c.flags), c.expected);
        // The Trash row depends on its flag, which validateStandardized cannot be given.
        if (!c.flags.forTrashEmptying) {
            EXPECT_EQ(c.policy->validateStandardized(c.path), c.expected);
        }
    }
}

// A folder is judged by the names below it: one that holds a secret anywhere inside is refused whole.
TEST(PathPolicyTest, FolderHoldingASecretFileIsRefusedForItsContents) {
    test::TempDir dir;
    // Three trees: a secret four folders down, a tree with no secret, and a secret that will be
    // reached through a link only. Each stream is a temporary, so the file is written and closed
    // before the next round.
    for (const char* file : {"deep/a/b/c/secring.gpg", "plain/a/b/data.bin", "linked/target/id_rsa"}) {
        std::filesystem::create_directories(std::filesystem::path(dir / file).parent_path());
        std::ofstream(dir / file) << "x";
    }
    std::filesystem::create_directories(dir / "viaLink");
    // The link's parent must exist first. The scan of viaLink meets a link to a folder with id_rsa
    // in it and must not enter it; if it did, viaLink would be refused for a file that removing it
    // leaves in place.
    std::filesystem::create_directory_symlink(dir / "linked/target", dir / "viaLink/link");
    struct Case {
        std::string folder;
        Reason expected;
    };
    // The third tree is not asked about directly, only through viaLink. The missing folder shows
    // that something unreadable or absent yields no reason instead of an error.
    const Case cases[] = {
        {dir / "deep", holdsProtected},
        {dir / "deep/a/b/c", holdsProtected},
        {dir / "plain", allowed},
        {dir / "viaLink", allowed},                 // a link is removed as a link, its target stays
        {dir / "deep/a/b/c/secring.gpg", allowed},  // no folder: the name rule judges it
        {dir / "missing", allowed},
    };
    for (const Case& c : cases) EXPECT_EQ(PathPolicy::contentsReason(c.folder), c.expected) << c.folder;
    // The stop is requested before the call, so the answer does not depend on timing. The same
    // folder was refused a moment earlier, which shows that no reason after a stop says nothing
    // about what the folder holds.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(PathPolicy::contentsReason(dir / "deep", stopped.get_token()), allowed);
}

// Calls the static rules without any policy object, so exceptions, AI-tool data and link aliases
// play no part: the home's .claude/settings.json is allowed here although a full policy refuses
// it.
TEST(PathPolicyTest, SystemAreaRulesAloneJudgeTheHomeGiven) {
    struct Case {
        std::string path;
        std::string home;
        Reason expected;
    };
    // The home argument alone changes the answer. /home/u/.ssh/id_rsa is the user's secret area
    // when the home is /home/u, but another user's content when the home is empty. A home nested
    // one level deeper, /home/u/sub, is protected itself and leaves /home/u protected as a home
    // folder in general.
    const std::vector<Case> cases = {
        {"/", "/Users/u", "raiz do disco é protegida"},
        {"/private/var/db/diagnostics/x", "/Users/u", systemFolder("/private/var/db")},
        {"/Library/Keychains/System.keychain", "/Users/u", systemFolder("/Library/Keychains")},
        {"/Users/u/Library", "/Users/u", "sua pasta Library não pode ser movida inteira"},
        {"/Users/U/library/keychains/login.keychain-db", "/Users/u",
         "área protegida do usuário (chaves ou iCloud Drive)"},
        {"/Users/u/Library", "", "pasta Library de usuário não pode ser movida inteira"},
        {"/Users/u", "", "pastas pessoais não podem ser removidas"},
        {"/Users/u/.claude/settings.json", "/Users/u", allowed},
        // Passes the temporary-area rule, then the Linux list refuses everything below /var.
        {"/var/log/x", "/Users/u", systemFolder("/var")},
        {"/private/var/folders/ab/x", "/Users/u", allowed},
        // Without a home folder every folder below /home belongs to someone else.
        {"/home/u/x", "", otherUsersContents},
        {"/home/u/.ssh/id_rsa", "/home/u", userSecrets},
        {"/home/u/.ssh/id_rsa", "", otherUsersContents},
        {"/Users/u/.gnupg", "/Users/u", userSecrets},
        {"/home/u/sub", "/home/u/sub", "sua pasta pessoal não pode ser removida"},
        {"/home/u", "/home/u/sub", "pastas pessoais não podem ser removidas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " home " + c.home);
        EXPECT_EQ(PathPolicy::systemAreaReason(c.path, c.home), c.expected);
    }
}

// A policy works out what depends on its home once; the rules alone work it out for every question. Both
// must give the same answer for every home, including homes that differ from the path only in case, a
// service account's home among the system's software, and no home at all.
TEST(PathPolicyTest, APolicyJudgesAsItsRulesDoAloneForEveryHome) {
    // The second home has a letter outside ASCII, so that the lower-case home the policy prepares
    // and the one the rules work out must agree beyond plain letters.
    const std::vector<std::string> homes = {"/home/u",      "/Users/Ärger", "/var/home/u",
                                            "/usr/lib/svc", "/root",        ""};
    // Every path is already in standard form, because each is also given to validateStandardized.
    const std::vector<std::string> paths = {
        "/",
        "/home/u",
        "/home/u/Library",
        "/HOME/U/library/Keychains/x",
        "/home/u/.ssh/id_rsa",
        "/home/U/.gnupg/x",
        "/home/u/.claude/settings.json",
        "/home/u/.config/Claude",
        "/home/u/Music/a.mp3",
        "/home/other/x",
        "/home/linuxbrew/.linuxbrew/Cellar/x",
        "/users/ärger/library",
        "/Users/ÄRGER/.Claude/CLAUDE.md",
        "/Users/Ärger/Library/Mobile Documents/x",
        "/Users/someone",
        "/var/home/u/x",
        "/var/log/x",
        "/private/var/folders/ab",
        "/usr/lib/svc/data",
        "/usr/local/bin/x",
        "/root/.cache/x",
        "/run/media/u/Stick/x/y",
        "/mnt",
        "/tmp/x",
        "/Applications/Safari.app/Contents",
    };
    for (const std::string& home : homes) {
        // Built once per home, outside the loop over the paths, so the values prepared in the
        // constructor are reused for all of them. With no exceptions, aliases or data folders
        // given, the two rule sets combined below are enough to predict its answer.
        const PathPolicy policy({}, home, {}, "/home/linuxbrew/.linuxbrew");
        for (const std::string& path : paths) {
            SCOPED_TRACE(path + " home " + home);
            // AI-tool data first; a folder that only holds some after the system-area rules.
            Reason alone;
            bool holds = false;
            // `holds` tells a folder that merely contains tool data from the data itself. It must
            // start as false for each path, since a value left over from the previous one would
            // change the branch taken.
            if (AIDataProtection::isProtected(path, home, false, &holds) && !holds) {
                alone = aiData;
            } else {
                // The system-area rules come before the verdict on a holding folder, so a more
                // specific sentence survives. For /home/u/.config/Claude with the home /home/u
                // they give nothing and `holds` supplies the reason; for /home/u/Library the
                // Library sentence stays.
                alone = PathPolicy::systemAreaReason(path, home, "/home/linuxbrew/.linuxbrew");
                if (!alone && holds) alone = holdsProtected;
            }
            EXPECT_EQ(policy.validate(path), alone);
            EXPECT_EQ(policy.validateStandardized(path), alone);
        }
    }
}

// The exemption for the user's own home lifts the rule for the area around it, not the rules for a
// home's contents: below /root a cache file may go, but .ssh and the Keychains folder may not.
TEST(PathPolicyTest, TheUsersOwnHomeIsJudgedAsAHomeWhereverItLies) {
    struct Case {
        std::string path;
        std::string home;
        Reason expected;
    };
    const std::vector<Case> cases = {
        // The administrator's home is /root.
        {"/root/.cache/pip/wheel.whl", "/root", allowed},
        {"/root", "/root", "sua pasta pessoal não pode ser removida"},
        {"/root/.ssh/id_ed25519", "/root", userSecrets},
        {"/root/Library/Keychains/login.keychain-db", "/root",
         "área protegida do usuário (chaves ou iCloud Drive)"},
        {"/root/.cache/x", "/home/u", systemFolder("/root")},
        {"/ROOT/.cache/x", "/root", systemFolder("/root")},  // exact case, as the file system compares
        // Homes kept in /var/home.
        {"/var/home/ana/.cache/thumbnails/a.png", "/var/home/ana", allowed},
        {"/var/home/ana/.gnupg/pubring.kbx", "/var/home/ana", userSecrets},
        {"/var/home/bob/.cache/x", "/var/home/ana", "área do sistema em /private é protegida"},
        {"/var/home", "/var/home/ana", "área do sistema em /private é protegida"},
        // A service account's home among the system's software gives no exemption; nor does "/".
        {"/usr/lib/service/cache/x", "/usr/lib/service", "conteúdo de /usr é protegido"},
        {"/etc/service/cache", "/etc/service", systemFolder("/etc")},
        {"/opt/service/cache/x", "/opt/service", systemFolder("/opt")},
        {"/var/log/x", "/", systemFolder("/var")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " home " + c.home);
        EXPECT_EQ(PathPolicy::systemAreaReason(c.path, c.home), c.expected);
        // None of these paths concerns AI-tool data, so a complete policy must give the same
        // answer as the system-area rules alone.
        EXPECT_EQ(PathPolicy({}, c.home, {}).validate(c.path), c.expected);
    }
}

TEST(PathPolicyTest, TheHomebrewPrefixIsNoOtherUsersHomeContent) {
    const std::string prefix = "/home/linuxbrew/.linuxbrew";
    struct Case {
        std::string path;
        std::string homebrewPrefix;
        Reason expected;
    };
    // Only what lies strictly below the prefix is exempt, and the comparison ends at a folder
    // boundary: .linuxbrew-old is not covered. A trailing slash on the prefix makes no difference.
    // In the last row the prefix is the whole home folder, and the .ssh rule still refuses.
    const std::vector<Case> cases = {
        {prefix + "/Cellar/wget/1.21", prefix, allowed},
        {prefix + "/Caskroom/tool/2.0", prefix + "/", allowed},
        {prefix + "/Cellar/wget/1.21", "", otherUsersContents},
        {prefix, prefix, otherUsersContents},  // the prefix itself never goes
        {"/home/linuxbrew/notes.txt", prefix, otherUsersContents},
        {"/home/linuxbrew/.linuxbrew-old/x", prefix, otherUsersContents},
        {"/home/u/.ssh/id_rsa", "/home/u", userSecrets},  // a prefix inside the home excuses no secret
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " prefix " + c.homebrewPrefix);
        EXPECT_EQ(PathPolicy({}, "/home/u", {}, c.homebrewPrefix).validate(c.path), c.expected);
    }
}

// Novra's own data is no move source, but to Novra's own uninstall; a folder holding it is refused too.
TEST(PathPolicyTest, NovrasOwnDataIsRefusedButToItsOwnUninstall) {
    // One folder is given with a trailing slash and one is empty, as an input that still needs
    // standardising.
    const PathPolicy policy({}, "/home/u", {}, {},
                            {"/home/u/.local/share/novra/", "/home/u/.config/novra", ""});
    // Unlike userProtectedPaths, which hands back the entries as given, this getter returns the
    // standardised list in its original order without the empty entry.
    EXPECT_EQ(policy.ownDataFolders(),
              (std::vector<std::string>{"/home/u/.local/share/novra", "/home/u/.config/novra"}));
    // The flag for uninstalling some other application does not open these folders; only the
    // self-uninstall flag does. The folder novra-old shares the beginning of the name but is a
    // different folder, so it is allowed.
    const std::vector<std::tuple<std::string, ValidationFlags, Reason>> cases = {
        {"/home/u/.local/share/novra", noFlags, ownData},
        {"/home/u/.local/share/novra/history.sqlite3", noFlags, ownData},
        {"/home/u/.config/novra/standard.json", noFlags, ownData},
        {"/home/u/.config/novra", ownedUninstall, ownData},
        {"/home/u/.local/share/novra-old", noFlags, allowed},
        {"/home/u/.local/share/novra", selfUninstall, allowed},
        {"/home/u/.config/novra/standard.json", selfUninstall, allowed},
    };
    for (const auto& [path, flags, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(policy.validate(path, flags), expected);
    }
    // Only Novra's data makes this folder one that holds protected items.
    const PathPolicy dataOnly({}, "/home/ana", {}, {}, {"/home/ana/stuff/novra"});
    EXPECT_EQ(dataOnly.validate("/home/ana/stuff"), holdsProtected);
    // The flag has to lift the rule for the parent as well as for the data folder. The last check,
    // a policy without data folders, shows that nothing else protects this parent.
    EXPECT_EQ(dataOnly.validate("/home/ana/stuff", selfUninstall), allowed);
    EXPECT_EQ(PathPolicy({}, "/home/ana", {}).validate("/home/ana/stuff"), allowed);
}

TEST(PathPolicyTest, FolderHoldingAnExceptionIsRefusedWithTheExceptionsReason) {
    const PathPolicy policy{{"/Users/u/Library/Caches/com.foo/keep"}, "/Users/u", {}};
    // Protection reaches upwards to each folder that holds the exception, since removing one would
    // take the exception along. It does not reach sideways: com.foo/other is allowed, and so is
    // com.foobar, whose name only begins alike.
    const std::vector<std::pair<std::string, Reason>> cases = {
        {"/Users/u/Library/Caches/com.foo/keep", exception},
        {"/Users/u/Library/Caches/com.foo", exception},
        {"/Users/u/Library/Caches", exception},
        {"/Users/u/Library/Caches/com.foo/other", allowed},
        {"/Users/u/Library/Caches/com.foobar", allowed},
        // A refusal of the other rules keeps its own reason.
        {"/Users/u/Library", "sua pasta Library não pode ser movida inteira"},
        {"/Users/u", "sua pasta pessoal não pode ser removida"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(policy.validate(path), expected);
    }
}

TEST(PathPolicyTest, ExceptionsAreStandardisedAndTheRootExceptionCoversEverything) {
    // The first entry becomes /Users/u/Work/old, without which neither of the next two paths would
    // match it. The allowed /Users/u/Other shows that the empty entry protects nothing.
    const PathPolicy trailing{{"/Users/u/Work//old/", ""}, "/Users/u", {}};
    EXPECT_EQ(trailing.validate("/Users/u/Work/old/a"), exception);
    EXPECT_EQ(trailing.validate("/Users/u/Work"), exception);
    EXPECT_EQ(trailing.validate("/Users/u/Other"), allowed);

    // The root needs care in a prefix comparison: looking for the entry followed by a slash would
    // search for "//" and match no standardised path. The path checked is one that is allowed
    // without this exception.
    const PathPolicy everything{{"/"}, "/Users/u", {}};
    EXPECT_EQ(everything.validate("/Users/u/Library/Caches/x"), exception);
}

// The target is stored as written and need not exist, so links to /System/Library or /boot can be
// made on any machine. A failed assertion leaves only this helper, not the calling test, which is
// marked as failed but goes on.
void makeLink(const std::string& target, const std::string& link) {
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

TEST(PathPolicyTest, LinkOnTheWayIntoAProtectedAreaIsRefused) {
    test::TempDir dir;
    const std::string home = dir / "home/u";
    std::filesystem::create_directories(home + "/.claude");
    std::filesystem::create_directories(home + "/Projects/keep");
    std::filesystem::create_directories(home + "/Downloads/plain");
    makeLink("/System/Library", home + "/Downloads/to-system");
    makeLink("/boot", home + "/Downloads/to-boot");
    // A relative target counts from the link's own folder: Downloads/../.claude is the home's
    // .claude.
    makeLink("../.claude", home + "/Downloads/to-claude");
    makeLink(home + "/Projects/keep", home + "/Downloads/to-keep");
    makeLink(home + "/Downloads/plain", home + "/Downloads/to-plain");
    const PathPolicy policy{{home + "/Projects/keep"}, home, {}};
    // The full sentence is this prefix followed by the reason for the resolved place. For
    // to-boot/grub/grub.cfg the folder resolves to /boot/grub, so the system-folder sentence for
    // /boot follows.
    const std::string viaLink = "symlink no caminho leva a área protegida: ";

    const std::vector<std::pair<std::string, Reason>> cases = {
        {"to-system/x", viaLink + systemFolder("/System")},
        {"to-boot/grub/grub.cfg", viaLink + systemFolder("/boot")},
        {"to-claude/settings.json", viaLink + aiData},
        {"to-keep/a", viaLink + exception},
        {"to-plain/x", allowed},
        {"plain/x", allowed},
        // The link itself is removed as a link, so only its own path counts.
        {"to-system", allowed},
        {"to-claude", allowed},
    };
    for (const auto& [relative, expected] : cases) {
        const std::string path = home + "/Downloads/" + relative;
        SCOPED_TRACE(path);
        // The path as written must pass first; the refusal on the next line then comes from the
        // resolved folder alone. This also shows that validate by itself does not notice links.
        EXPECT_EQ(policy.validate(path), allowed);
        EXPECT_EQ(policy.validateResolvingSymlinks(path), expected);
    }
}

TEST(PathPolicyTest, PolicyForARunTakesTheStoredExceptionsAndTheLinksOfTheMoment) {
    if (std::getenv("APP_SANDBOX_CONTAINER_ID"))
        GTEST_SKIP() << "the real home then comes from the account database";
    test::TempDir dir;
    const std::string home = dir / "home";
    std::filesystem::create_directories(dir / "data/claude");
    std::ofstream(dir / "data/claude/settings.json") << "{}";
    makeLink(dir / "data/claude", home + "/.claude");
    // The trailing slash is deliberate input: the policy must report the home without it. The
    // variables have to be in place before the exceptions are saved and the policy is built,
    // because "~" and the data folders depend on them.
    test::ScopedEnvironment scopedHome("HOME", home + "/");
    test::ScopedEnvironment scopedData("XDG_DATA_HOME", dir / "data-home");
    // With this variable absent the preferences folder is expected in .config below the home,
    // whereas the history folder follows the data variable set above.
    test::ScopedEnvironment scopedConfig("XDG_CONFIG_HOME", std::nullopt);
    // Handing this store to forCurrentRun keeps it from using its default, the standard
    // preferences of the account running the tests.
    MemoryPreferenceStore preferences;
    UserWhitelistStore::save({"~/Projects/keep"}, preferences);

    const PathPolicy policy = PathPolicy::forCurrentRun(preferences);

    EXPECT_EQ(policy.homeDirectory(), home);
    EXPECT_EQ(policy.userProtectedPaths(), std::vector<std::string>{home + "/Projects/keep"});
    // This path lies outside the home and is protected only because the home's .claude links to
    // its folder, so the policy must have found that link while being built.
    EXPECT_EQ(policy.validate(dir / "data/claude/settings.json"), aiData);
    EXPECT_EQ(policy.validate(dir / "data/claude/statsig"), allowed);
    EXPECT_EQ(policy.ownDataFolders(),
              (std::vector<std::string>{dir / "data-home/novra", home + "/.config/novra"}));

    // Removes the link and leaves its target in place. The same file is then allowed under a newly
    // built policy; the earlier object still carries the alias it gathered, which is why a policy
    // serves one run only.
    std::filesystem::remove(home + "/.claude");
    EXPECT_EQ(PathPolicy::forCurrentRun(preferences).validate(dir / "data/claude/settings.json"), allowed);
}

TEST(MediaLibraryPathTest, RecognisesLibrariesAndMediaApplicationFolders) {
    struct Case {
        std::string path;
        std::string home;
        bool expected;
    };
    // The library endings ignore case, but the application identifiers do not: Old.PhotoLibrary
    // matches and com.apple.music does not. An identifier must end there or go on with a dot, so
    // com.apple.Photos.cache matches and com.apple.Musicx does not. Paths inside a library or an
    // application's folder give false, so a walker has to stop at the folder itself. A name that
    // is nothing but the ending is no library.
    const std::vector<Case> cases = {
        {"/Users/u/Pictures/Photos Library.photoslibrary", "/Users/u", true},
        {"/Volumes/X/Old.PhotoLibrary", "/Users/u", true},
        {"/Users/u/Music/Music/Media", "/Users/u", true},
        {"/Users/u/Music/iTunes", "/Users/u/", true},
        {"/Users/u/Movies/TV/x", "/Users/u", true},
        {"/Users/u/Movies/TVShows", "/Users/u", false},
        {"/Users/u/Library/Containers/com.apple.Music", "/Users/u", true},
        {"/Users/u/Library/Group Containers/group.com.apple.Music", "/Users/u", true},
        {"/Users/u/Library/Caches/com.apple.Photos.cache", "/Users/u", true},
        {"/Users/u/Library/Caches/com.apple.Musicx", "/Users/u", false},
        {"/Users/u/Library/Caches/com.apple.music", "/Users/u", false},
        {"/Users/u/Library/Caches/com.apple.Music/x", "/Users/u", false},
        {"/Users/u/Library/Logs/com.apple.Music", "/Users/u", false},
        {"/Users/u/Pictures/.photoslibrary", "/Users/u", false},
        {"/Users/u/Pictures/x.photoslibrary/y", "/Users/u", false},
        {"/Users/v/Music/Music", "/Users/u", false},
        // Without a home folder the path is judged from the root folder.
        {"/Music/Music/x", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " home " + c.home);
        EXPECT_EQ(isMediaLibraryPath(c.path, c.home), c.expected);
    }
}

}  // namespace
}  // namespace novra
