/*
 * Holds counted references to message descriptions and releases them with the layout; FindInput
 * lends its pointer without adding a reference.
 */
#include "platform/db/StatementLayout.h"

#include <firebird/Interface.h>

namespace db {

StatementLayout::~StatementLayout() {
    for (Input& in : inputs_) in.meta->release();
    if (textOut) textOut->release();
}

Firebird::IMessageMetadata* StatementLayout::FindInput(const std::string& shape) const {
    for (const Input& in : inputs_)
        if (in.shape == shape) return in.meta;
    return nullptr;
}

void StatementLayout::KeepInput(const std::string& shape, Firebird::IMessageMetadata* meta) {
    meta->addRef();
    if (inputs_.size() < kInputsKept) {
        inputs_.push_back({shape, meta});
        return;
    }
    // Slots are replaced in turn: the fifth shape takes slot 0, the sixth slot 1.
    Input& slot = inputs_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % kInputsKept;
    slot.meta->release();
    slot = {shape, meta};
}

}  // namespace db
