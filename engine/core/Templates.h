#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;

// Builds the object tree of a template and returns its root. Plays the part of an editor:
// it adds components and fills their fields; Awake runs after it returns.
using TemplateFactory = std::function<GameObject*(Engine&)>;

// Object templates by name, as a game's resources would hold them.
class Templates {
  public:
    void Register(std::string name, TemplateFactory factory);
    bool Has(std::string_view name) const;
    const TemplateFactory* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    std::map<std::string, TemplateFactory, std::less<>> factories_;
};

}  // namespace engine
