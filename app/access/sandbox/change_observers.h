#pragma once
// The observers of one state object: each is called, on the object's thread, after an operation that
// really changed something the object shows; an operation that changes nothing calls nobody.

#include <cstddef>
#include <functional>
#include <map>

namespace novra {

class ChangeObservers {
public:
    using Token = std::size_t;

    Token observe(std::function<void()> observer) {
        observers_.emplace(++last_, std::move(observer));
        return last_;
    }
    void stopObserving(Token token) { observers_.erase(token); }

    // Calls every observer once; observers may stop observing while being called.
    void notify() const {
        const auto copy = observers_;
        for (const auto& [token, observer] : copy) observer();
    }

private:
    std::map<Token, std::function<void()>> observers_;
    Token last_ = 0;
};

}  // namespace novra
