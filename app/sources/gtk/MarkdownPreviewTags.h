// The text tags of the markdown preview on one GtkTextBuffer: one tag per
// style (six heading sizes, bold, italic, strike-through, highlight, code,
// link, image, quote), the box tag that makes an opening bracket transparent
// under its drawn glyph, and the hidden tag ("invisible"). Style tags are
// kept apart from the other two, so a restyle takes off only style tags;
// the hidden and box tags are created last and win over the styles.
// Colours come from the theme where GTK 4.8 names them. Main thread only.
#pragma once

#include "app/sources/markdown/MarkdownPreviewSurface.h"

#include <gtk/gtk.h>

#include <vector>

namespace corvelane {

class MarkdownPreviewTags {
public:
    static constexpr const char* hiddenTagName = "corvelane-hidden";
    static constexpr const char* boxTagName = "corvelane-box";

    // Adds the tags to the buffer's table; colours from `themed`'s style.
    MarkdownPreviewTags(GtkTextBuffer* buffer, GtkWidget* themed);

    // Widens a boxed bracket by `pixels`, so the ballot box drawn over it
    // does not run into the text after it.
    void setBoxExtraWidth(int pixels);

    GtkTextTag* hidden() const { return hidden_; }
    GtkTextTag* box() const { return box_; }
    GtkTextTag* styleTag(const MarkdownStyleRun& run) const;
    const std::vector<GtkTextTag*>& styleTags() const { return styleTags_; }

private:
    std::vector<GtkTextTag*> styleTags_;   // owned by the buffer's tag table
    GtkTextTag* headings_[6] = {};
    GtkTextTag* bold_ = nullptr;
    GtkTextTag* italic_ = nullptr;
    GtkTextTag* strikethrough_ = nullptr;
    GtkTextTag* highlight_ = nullptr;
    GtkTextTag* code_ = nullptr;
    GtkTextTag* link_ = nullptr;
    GtkTextTag* image_ = nullptr;
    GtkTextTag* blockquote_ = nullptr;
    GtkTextTag* box_ = nullptr;
    GtkTextTag* hidden_ = nullptr;
};

}  // namespace corvelane
