#pragma once
// A small map that keeps its keys in insertion order (option tables list their labels in the
// order the screen shows them).

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvek {

template <typename K, typename V> class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        for (const auto& item : items)
            insertOrAssign(item.first, item.second);
    }

    bool contains(const K& key) const { return find(key) != nullptr; }
    bool isEmpty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }

    const V* find(const K& key) const {
        for (const auto& item : m_items)
            if (item.first == key)
                return &item.second;
        return nullptr;
    }
    V* find(const K& key) {
        for (auto& item : m_items)
            if (item.first == key)
                return &item.second;
        return nullptr;
    }

    // Inserts at the end when the key is new, otherwise replaces the value in place.
    void insertOrAssign(const K& key, V value) {
        if (V* v = find(key))
            *v = std::move(value);
        else
            m_items.emplace_back(key, std::move(value));
    }
    V& operator[](const K& key) {
        if (V* v = find(key))
            return *v;
        m_items.emplace_back(key, V{});
        return m_items.back().second;
    }
    bool remove(const K& key) {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->first == key) {
                m_items.erase(it);
                return true;
            }
        }
        return false;
    }
    void clear() { m_items.clear(); }

    // The first key (in order) whose value equals value.
    std::optional<K> keyOf(const V& value) const {
        for (const auto& item : m_items)
            if (item.second == value)
                return item.first;
        return std::nullopt;
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        for (const auto& item : m_items)
            out.push_back(item.first);
        return out;
    }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }

    bool operator==(const OrderedMap&) const = default;

private:
    std::vector<value_type> m_items;
};

} // namespace tarvek
