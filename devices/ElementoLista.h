#pragma once
// Checked indexed access to the lists of a report's parameter fields: an
// index out of range raises rtl::Exception with the message of a list of
// the original class library, instead of reading past the list.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace devices {

template <class T>
const T& ElementoLista(const std::vector<T>& lista, int index) {
    if (index < 0 || static_cast<size_t>(index) >= lista.size())
        throw rtl::Exception("Índice de lista fuera de límites (" + std::to_string(index) + ")");
    return lista[static_cast<size_t>(index)];
}

}  // namespace devices
