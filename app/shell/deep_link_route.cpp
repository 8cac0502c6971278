#include "app/shell/deep_link_route.h"

#include <QMetaObject>
#include <string>

#include "platform/text/percent_decoding.h"

namespace novra {

namespace {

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

std::vector<std::string_view> deepLinkWords() {
    std::vector<std::string_view> words;
    for (const SectionRow& row : sectionRows()) {
        for (const SectionLink& link : row.links) words.push_back(link.word);
    }
    return words;
}

std::optional<DeepLinkRoute> deepLinkRouteFromRaw(std::string_view word) {
    for (const SectionRow& row : sectionRows()) {
        for (const SectionLink& link : row.links) {
            if (link.word == word) return DeepLinkRoute{row.section, link.step};
        }
    }
    return std::nullopt;
}

std::optional<DeepLinkRoute> deepLinkRouteFromUrl(std::string_view url) {
    if (url.empty() || hasForbiddenCharacter(url)) return std::nullopt;
    std::size_t colon = 0;
    while (colon < url.size() && isSchemeCharacter(url[colon], colon == 0)) ++colon;
    if (colon == 0 || colon >= url.size() || url[colon] != ':') return std::nullopt;
    if (lowerAscii(url.substr(0, colon)) != "novra") return std::nullopt;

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
    if (!word) return std::nullopt;
    return deepLinkRouteFromRaw(lowerAscii(*word));
}

void routeDeepLink(std::string_view url, const DeepLinkTargets& targets) {
    const std::optional<DeepLinkRoute> route = deepLinkRouteFromUrl(url);
    if (!route) return;
    targets.setAutoStartClean(false);
    targets.select(route->section);
    if (route->step == LinkStep::requestQuickClean) {
        QMetaObject::invokeMethod(targets.context, targets.requestQuickClean, Qt::QueuedConnection);
    } else if (route->step == LinkStep::startScan) {
        QMetaObject::invokeMethod(
            targets.context, [set = targets.setAutoStartClean] { set(true); }, Qt::QueuedConnection);
    }
}

}  // namespace novra
