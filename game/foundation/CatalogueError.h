#pragma once

#include <stdexcept>
#include <string>

// A data file that the game cannot use. The message is one sentence naming the file and what is
// wrong with it.
class CatalogueError : public std::runtime_error {
  public:
    explicit CatalogueError(const std::string& message) : std::runtime_error(message) {}
};
