/*
 * Implements lookup and editing of one key over two maps ordered by NameLess, so a name finds its
 * entry however it is cased. Subkeys live behind unique_ptr, so a key's address stays fixed while
 * its siblings are added or erased.
 */
#include "regedit/registry_key.h"

namespace regedit {

const Value* RegistryKey::value(std::string_view name) const {
    auto found = values_.find(name);
    return found == values_.end() ? nullptr : &found->second;
}

// find folds case, so an existing entry gets the new value but keeps its first spelling; only a
// new name is stored as given.
void RegistryKey::setValue(std::string_view name, Value value) {
    auto found = values_.find(name);
    if (found != values_.end())
        found->second = std::move(value);
    else
        values_.emplace(std::string(name), std::move(value));
}

void RegistryKey::removeValue(std::string_view name) {
    auto found = values_.find(name);
    if (found != values_.end()) values_.erase(found);
}

const RegistryKey* RegistryKey::subkey(std::string_view name) const {
    auto found = subkeys_.find(name);
    return found == subkeys_.end() ? nullptr : found->second.get();
}

RegistryKey* RegistryKey::subkey(std::string_view name) {
    auto found = subkeys_.find(name);
    return found == subkeys_.end() ? nullptr : found->second.get();
}

RegistryKey& RegistryKey::createSubkey(std::string_view name) {
    auto found = subkeys_.find(name);
    if (found != subkeys_.end()) return *found->second;
    auto key = std::make_unique<RegistryKey>(name);
    // Taken before the unique_ptr moves into the map; the key itself does not move, so the
    // reference stays good.
    RegistryKey& created = *key;
    subkeys_.emplace(std::string(name), std::move(key));
    return created;
}

size_t RegistryKey::removeSubkey(std::string_view name) {
    auto found = subkeys_.find(name);
    if (found == subkeys_.end()) return 0;
    // Counted before erase destroys the subtree; a subkey with two children answers 3.
    size_t removed = found->second->keyCount();
    subkeys_.erase(found);
    return removed;
}

size_t RegistryKey::keyCount() const {
    size_t count = 1;
    for (const auto& [name, subkey] : subkeys_)
        count += subkey->keyCount();
    return count;
}

bool RegistryKey::operator==(const RegistryKey& other) const {
    if (name_ != other.name_ || subkeys_.size() != other.subkeys_.size()) return false;
    // Value maps compare their names exactly: the spelling is part of what must survive.
    if (values_.size() != other.values_.size()) return false;
    // Equal sizes and the same NameLess order let both maps be walked in step, pairing entries of
    // equal rank.
    for (auto a = values_.begin(), b = other.values_.begin(); a != values_.end(); ++a, ++b)
        if (a->first != b->first || !(a->second == b->second)) return false;
    for (auto a = subkeys_.begin(), b = other.subkeys_.begin(); a != subkeys_.end(); ++a, ++b)
        if (!(*a->second == *b->second)) return false;
    return true;
}

} // namespace regedit
