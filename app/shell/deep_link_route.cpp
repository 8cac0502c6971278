#include "app/shell/deep_link_route.h"

#include <QMetaObject>
#include <array>
#include <string>

namespace novra {

namespace {

constexpr std::array<std::string_view, 8> kWords{"clean",  "quickclean", "duplicates", "photos",
                                                 "aidata", "analyze",    "apps",       "preview"};

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// None for a broken escape, which no route word can contain anyway.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

// Characters a link may not carry unescaped; text holding them is not a link at all.
bool hasForbiddenCharacter(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return true;
    }
    return false;
}

// The host of an authority ("user:pw@host:port", "[v6]:port").
std::string_view hostOf(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        return close == std::string_view::npos ? authority.substr(1) : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::string_view rawValue(DeepLinkRoute route) {
    const auto index = static_cast<std::size_t>(route);
    return index < kWords.size() ? kWords[index] : std::string_view{};
}

DeepLinkRoute deepLinkRouteFromRaw(std::string_view word) {
    for (std::size_t i = 0; i < kWords.size(); ++i) {
        if (kWords[i] == word) return static_cast<DeepLinkRoute>(i);
    }
    return DeepLinkRoute::unrecognized;
}

DeepLinkRoute deepLinkRouteFromUrl(std::string_view url) {
    if (url.empty() || hasForbiddenCharacter(url)) return DeepLinkRoute::unrecognized;
    std::size_t colon = 0;
    while (colon < url.size() && isSchemeCharacter(url[colon], colon == 0)) ++colon;
    if (colon == 0 || colon >= url.size() || url[colon] != ':') return DeepLinkRoute::unrecognized;
    if (lowerAscii(url.substr(0, colon)) != "novra") return DeepLinkRoute::unrecognized;

    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string_view host;
    std::string_view path = rest;
    if (rest.starts_with("//")) {
        const std::string_view afterSlashes = rest.substr(2);
        const auto pathStart = afterSlashes.find('/');
        host = hostOf(afterSlashes.substr(0, pathStart));
        path = pathStart == std::string_view::npos ? std::string_view{} : afterSlashes.substr(pathStart);
    }

    std::optional<std::string> word;
    if (!host.empty()) {
        word = percentDecoded(host);
    } else {
        word = percentDecoded(path);
        if (word) {
            const auto first = word->find_first_not_of('/');
            const auto last = word->find_last_not_of('/');
            *word = first == std::string::npos ? std::string{} : word->substr(first, last - first + 1);
        }
    }
    if (!word) return DeepLinkRoute::unrecognized;
    return deepLinkRouteFromRaw(lowerAscii(*word));
}

std::optional<SidebarSection> section(DeepLinkRoute route) {
    switch (route) {
        case DeepLinkRoute::clean:
        case DeepLinkRoute::quickclean:
        case DeepLinkRoute::preview:
            return SidebarSection::clean;
        case DeepLinkRoute::duplicates:
            return SidebarSection::duplicates;
        case DeepLinkRoute::photos:
            return SidebarSection::photos;
        case DeepLinkRoute::aidata:
            return SidebarSection::aiData;
        case DeepLinkRoute::analyze:
            return SidebarSection::analyze;
        case DeepLinkRoute::apps:
            return SidebarSection::applications;
        case DeepLinkRoute::unrecognized:
            return std::nullopt;
    }
    return std::nullopt;
}

void routeDeepLink(std::string_view url, const DeepLinkTargets& targets) {
    const DeepLinkRoute route = deepLinkRouteFromUrl(url);
    const auto target = section(route);
    if (!target) return;
    targets.setAutoStartClean(false);
    targets.select(*target);
    if (route == DeepLinkRoute::quickclean) {
        QMetaObject::invokeMethod(targets.context, targets.requestQuickClean, Qt::QueuedConnection);
    } else if (route == DeepLinkRoute::preview) {
        QMetaObject::invokeMethod(
            targets.context, [set = targets.setAutoStartClean] { set(true); }, Qt::QueuedConnection);
    }
}

}  // namespace novra
