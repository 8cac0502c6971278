#pragma once
// How a view model writes one of its fields: the new value is stored and the model's `changed()` signal
// emitted only when it differs from the current one, so an equal write signals nothing and the views do
// not redraw for it.

#include <QObject>
#include <type_traits>
#include <utility>

namespace novra {

// Stores `value` in `field` and emits `model.changed()`, unless `field` already equals `value`.
template <class Model, class T>
void assignIfChanged(Model& model, T& field, std::type_identity_t<T> value) {
    if (field == value) return;
    field = std::move(value);
    emit model.changed();
}

}  // namespace novra
