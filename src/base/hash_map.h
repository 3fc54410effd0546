#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_map>

// The program's one map type: the standard dictionary plus the program's own
// names for inserting, reading with a default and the emptiness test. Removal,
// lookup, counting and enumeration are the dictionary's own (erase, contains,
// size, iteration).

// Hashes keys with Qt's qHash (texts by their characters, pointers by
// identity); record keys provide qHash and operator== next to the record.
struct TKeyHasher
{
    template<class K>
    size_t operator()(const K& key) const
    {
        if constexpr (std::is_enum_v<K>)
            return qHash(static_cast<std::underlying_type_t<K>>(key));
        else
            return qHash(key);
    }
};

template<class K, class V>
class THashMap : public std::unordered_map<K, V, TKeyHasher>
{
    using Base = std::unordered_map<K, V, TKeyHasher>;

public:
    using Base::Base;

    void putValue(const K& key, const V& value) { this->insert_or_assign(key, value); }

    // The value type's default (0, false, empty text, null, zeroed record) when
    // the key is absent; nothing is inserted.
    V getValue(const K& key) const
    {
        const auto found = this->find(key);
        return found == this->end() ? V{} : found->second;
    }

    bool isEmpty() const { return this->empty(); }
};

// Owns its values (not its keys): a value is freed when its entry is removed
// or replaced and when the map goes.
template<class K, class V>
class TObjectHashMap : public std::unordered_map<K, std::unique_ptr<V>, TKeyHasher>
{
    using Base = std::unordered_map<K, std::unique_ptr<V>, TKeyHasher>;

public:
    using Base::Base;

    // Storing the object that is already stored under the key keeps it alive.
    void putValue(const K& key, std::unique_ptr<V> value)
    {
        auto found = this->find(key);
        if (found == this->end()) {
            this->emplace(key, std::move(value));
        } else if (found->second.get() == value.get()) {
            (void)value.release();
        } else {
            found->second = std::move(value);
        }
    }

    // Null when the key is absent; the map keeps ownership.
    V* getValue(const K& key) const
    {
        const auto found = this->find(key);
        return found == this->end() ? nullptr : found->second.get();
    }

    bool isEmpty() const { return this->empty(); }
};
