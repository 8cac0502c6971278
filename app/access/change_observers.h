#pragma once
// The observers of one state object of the access layer (folder grants, granted roots, the capability
// broker): each is called, on the object's thread, after an operation that really changed something the
// object shows; an operation that changes nothing calls nobody.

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

    // Calls once every observer there is when it starts. Observers may start or stop observing while
    // being called: one stopped in the meantime (its owner deleted by an earlier observer, say) is not
    // called, and one started in the meantime waits for the next notification.
    void notify() const {
        const Token newest = last_;
        for (auto next = observers_.begin(); next != observers_.end() && next->first <= newest;) {
            const Token token = next->first;
            // A copy, so an observer that stops observing while being called is not destroyed under itself.
            const std::function<void()> observer = next->second;
            observer();
            next = observers_.upper_bound(token);
        }
    }

private:
    std::map<Token, std::function<void()>> observers_;
    Token last_ = 0;
};

}  // namespace novra
