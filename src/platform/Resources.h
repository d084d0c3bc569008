// Resources compiled into the program (parser tables, database scripts, web
// files). Each is registered explicitly by its library's Register function
// (see kx_embed_resources in cmake/Kestrin.cmake) under a type and a name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Thread safe. Names and types compare without regard to case. Registering the
// same type and name again replaces the earlier bytes.
void RegisterResource(std::string_view type, std::string_view name, const unsigned char* data,
                      size_t size);

// Forgets a registered resource; nothing happens when none is registered under
// the type and name. For code that registers a resource for a limited time.
void UnregisterResource(std::string_view type, std::string_view name);

// The bytes of a registered resource, or nothing.
[[nodiscard]] std::optional<std::string_view> TryFindResource(std::string_view type,
                                                              std::string_view name);

// The bytes of a registered resource; raises EResNotFound "Resource <name> not found".
std::string_view FindResource(std::string_view type, std::string_view name);

}  // namespace kx
