// Page documents for tests: a page of a kind with every other field absent.
#pragma once

#include "core/engine/print/EnginePrintPage.h"

#include <optional>
#include <string>

namespace corvelane::test {

inline EnginePrintPage pageOf(std::string kind, std::optional<std::string> paper = std::nullopt) {
    EnginePrintPage page;
    page.kind = std::move(kind);
    page.paper = std::move(paper);
    return page;
}

}  // namespace corvelane::test
