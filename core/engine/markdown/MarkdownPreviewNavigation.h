// Decides whether a web view that shows a markdown document rendered from a
// local file may follow a navigation: only within that same document (an
// anchor of it, or a reload), never to another file or a remote address.
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>

namespace corvelane::MarkdownPreviewNavigation {

// `url` is the navigation's target, `document` the shown file's URL (both as
// the web view reports them, percent-encoded; absent when unknown).
// `isLinkActivation`: the user activated a link, which is allowed only to a
// fragment of the document.
bool allows(const std::optional<std::string>& url, const std::optional<std::string>& document, bool isLinkActivation);

}  // namespace corvelane::MarkdownPreviewNavigation
