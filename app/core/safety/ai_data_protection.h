#pragma once
// Keeps the settings, credentials, rules and memory files of AI chat and coding tools out of every removal,
// also when a tool's folder is reached through a symbolic link from somewhere else. Pure rules over fixed
// lists, except `symlinkAliases`, which asks the file system.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra::AIDataProtection {

// A place outside the home folder that an AI tool's folder (or an entry in it) leads to through a link.
struct SymlinkAlias {
    std::string resolved;  // where the link leads, fully resolved
    std::string literal;   // the path through the home folder at which the tool expects its data

    friend bool operator==(const SymlinkAlias&, const SymlinkAlias&) = default;
};

// Paths relative to the home folder. A component may be an fnmatch pattern; matching is component by
// component, in lower case.
inline constexpr std::array<std::string_view, 84> protectedEntries{
    ".claude.json",
    ".claude.json.backup",
    ".claude/settings.json",
    ".claude/settings.local.json",
    ".claude/.credentials.json",
    ".claude/CLAUDE.md",
    ".claude/agents",
    ".claude/commands",
    ".claude/skills",
    ".claude/plugins",
    ".claude/hooks",
    ".claude/output-styles",
    ".claude/keybindings.json",
    ".claude/projects/*/memory",
    ".codex/auth.json",
    ".codex/config.toml",
    ".codex/AGENTS.md",
    ".codex/AGENTS.override.md",
    ".codex/prompts",
    ".codex/skills",
    ".codex/plugins",
    ".codex/memories*",
    ".codex/installation_id",
    ".gemini/settings.json",
    ".gemini/oauth_creds.json",
    ".gemini/google_accounts.json",
    ".gemini/GEMINI.md",
    ".gemini/.env",
    ".gemini/extensions",
    ".gemini/commands",
    ".gemini/installation_id",
    ".gemini/user_id",
    ".gemini/mcp-oauth-tokens.json",
    ".qwen/settings.json",
    ".qwen/oauth_creds.json",
    ".qwen/QWEN.md",
    ".qwen/.env",
    ".grok/user-settings.json",
    ".grok/settings.json",
    ".hermes/.env",
    ".hermes/config.yaml",
    ".hermes/auth.json",
    ".hermes/memories",
    ".hermes/skills",
    ".hermes/SOUL.md",
    ".aider.conf.yml",
    ".aider.model.settings.yml",
    ".aider.model.metadata.json",
    ".aider/oauth-keys.env",
    ".ollama/id_ed25519",
    ".ollama/id_ed25519.pub",
    ".cache/huggingface/token",
    ".cache/huggingface/stored_tokens",
    ".lmstudio/mcp.json",
    ".lmstudio/.internal",
    ".cursor/mcp.json",
    ".cursor/rules",
    ".cursor/argv.json",
    ".codeium/windsurf/mcp_config.json",
    ".codeium/windsurf/memories",
    ".codeium/windsurf/global_rules.md",
    ".copilot/config.json",
    ".copilot/mcp-config.json",
    ".continue/config.json",
    ".continue/config.yaml",
    ".continue/.env",
    ".local/share/opencode/auth.json",
    ".config/opencode",
    "Library/Application Support/Claude/claude_desktop_config.json",
    "Library/Application Support/Claude/config.json",
    "Library/Application Support/Claude/Cookies",
    "Library/Application Support/Claude/Local Storage",
    "Library/Application Support/Claude/Local State",
    "Library/Application Support/Cursor/User/settings.json",
    "Library/Application Support/Cursor/User/globalStorage",
    // The same applications keep these in their configuration folders on Linux.
    ".config/Claude/claude_desktop_config.json",
    ".config/Claude/config.json",
    ".config/Claude/Cookies",
    ".config/Claude/Local Storage",
    ".config/Claude/Local State",
    ".config/Cursor/User/settings.json",
    ".config/Cursor/User/globalStorage",
    // The editors' coding assistant keeps its sign-in here.
    ".config/github-copilot/hosts.json",
    ".config/github-copilot/apps.json",
};

// File-name patterns (fnmatch, compared in lower case) of files the AI-tool data scanner never proposes.
inline constexpr std::array<std::string_view, 26> protectedFileNamePatterns{
    "auth*.json",  "*credential*", "*token*",     "*.env",          ".env*",     "*secret*", "config.toml",
    "config.yaml", "config.yml",   "config.json", "settings*.json", "*.pem",     "*.key",    "id_ed25519*",
    "id_rsa*",     "oauth*",       "claude.md",   "agents.md",      "gemini.md", "qwen.md",  "soul.md",
    "memory",      "memories*",    "mcp*.json",   "cookies*",       "keychain*",
};

// The entry of `protectedEntries` that protects `path` (below `home`), or none. A folder that contains an
// entry's place is protected too (a whole tool folder, the home's Library folder), except, with
// `forOwnedUninstall`, for entries below "Library": an uninstall that knows its application may remove its
// support folder. The home folder itself, and any path outside it, is never judged here. An entry whose
// place holds the path wins over one whose place the path only contains; `holdsOnly`, when given, is set
// to whether the path only contains the entry's place (a folder holding protected items).
std::optional<std::string_view> isProtected(std::string_view path, std::string_view home,
                                            bool forOwnedUninstall, bool* holdsOnly = nullptr);

// `isProtected` for a path and a home that are both standardised and lower-cased already: the path policy
// prepares its home once and the path once per question.
std::optional<std::string_view> isProtectedLowered(std::string_view lowerPath, std::string_view lowerHome,
                                                   bool forOwnedUninstall, bool* holdsOnly = nullptr);

// True when `name` matches one of `protectedFileNamePatterns`.
bool isProtectedFileName(std::string_view name);

// The links on the way to each existing protected entry below `home`: one alias for a linked tool folder and
// one for every protected entry below it that exists. When the home folder is itself a link, an alias whose
// target lies inside the resolved home also appears in the form through `home`. Asks the file system.
std::vector<SymlinkAlias> symlinkAliases(std::string_view home);

}  // namespace novra::AIDataProtection
