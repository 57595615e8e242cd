/*
 * Keeps template factories in a map by name; registering a name again replaces its factory, and
 * Names lists them in sorted order.
 */
#include "engine/core/Templates.h"

namespace engine {

void Templates::Register(std::string name, TemplateFactory factory) {
    factories_[std::move(name)] = std::move(factory);
}

bool Templates::Has(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

// The pointer stays valid while other names are added, because map nodes do not move.
const TemplateFactory* Templates::Find(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : &it->second;
}

std::vector<std::string> Templates::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories_) names.push_back(name);
    return names;
}

}  // namespace engine
