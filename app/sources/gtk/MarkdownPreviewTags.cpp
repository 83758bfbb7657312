/*
 * Builds the text tags that give markdown its look and picks the one for a style run. The
 * constructor creates them in a fixed order, which matters because GTK lets the later created tag
 * win where two set the same property on the same characters. The tag pointers are borrowed from
 * the buffer's tag table, and a table takes a tag name only once, so a buffer can be given one
 * such set.
 */
#include "app/sources/gtk/MarkdownPreviewTags.h"

#include <algorithm>
#include <string>

namespace corvelane {

namespace {

// Gives the fallback when the theme does not define the name, so the result is always a usable
// colour.
GdkRGBA themeColor(GtkWidget* widget, const char* name, GdkRGBA fallback) {
    GdkRGBA color;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), name, &color)) return color;
    G_GNUC_END_IGNORE_DEPRECATIONS
    return fallback;
}

GdkRGBA withAlpha(GdkRGBA color, float alpha) {
    color.alpha = alpha;
    return color;
}

}  // namespace

MarkdownPreviewTags::MarkdownPreviewTags(GtkTextBuffer* buffer, GtkWidget* themed) {
    const GdkRGBA foreground = themeColor(themed, "theme_fg_color", GdkRGBA{0, 0, 0, 1});
    const GdkRGBA blue = themeColor(themed, "accent_color", GdkRGBA{0.11f, 0.44f, 0.85f, 1});
    const GdkRGBA orange{0.90f, 0.38f, 0.0f, 1};
    const GdkRGBA yellowHighlight{0.96f, 0.83f, 0.18f, 0.35f};
    // Both shades are the text colour made partly transparent, so they suit a light or a dark
    // theme alike.
    const GdkRGBA secondary = withAlpha(foreground, 0.55f);
    const GdkRGBA quaternary = withAlpha(foreground, 0.10f);

    auto add = [&](GtkTextTag* tag) {
        styleTags_.push_back(tag);
        return tag;
    };
    for (int level = 1; level <= 6; ++level) {
        std::string name = "corvelane-heading-" + std::to_string(level);
        // Level 1 gives 26 points and level 6 gives 16. The cast matters: the property is a
        // double, and a variadic call would pass an int as it is.
        headings_[level - 1] = add(gtk_text_buffer_create_tag(buffer, name.c_str(), "size-points",
                                                               static_cast<double>(28 - 2 * level), "weight",
                                                               PANGO_WEIGHT_SEMIBOLD, nullptr));
    }
    // Coming after the headings, this tag wins inside one: bold text there takes 16 points.
    bold_ = add(gtk_text_buffer_create_tag(buffer, "corvelane-bold", "weight", PANGO_WEIGHT_BOLD, "size-points", 16.0,
                                           nullptr));
    italic_ = add(gtk_text_buffer_create_tag(buffer, "corvelane-italic", "style", PANGO_STYLE_OBLIQUE, nullptr));
    strikethrough_ = add(gtk_text_buffer_create_tag(buffer, "corvelane-strikethrough", "strikethrough", TRUE, nullptr));
    highlight_ = add(
        gtk_text_buffer_create_tag(buffer, "corvelane-highlight", "background-rgba", &yellowHighlight, nullptr));
    code_ = add(gtk_text_buffer_create_tag(buffer, "corvelane-code", "family", "monospace", "size-points", 15.0,
                                           "weight", PANGO_WEIGHT_NORMAL, "background-rgba", &quaternary, nullptr));
    link_ = add(gtk_text_buffer_create_tag(buffer, "corvelane-link", "foreground-rgba", &blue, nullptr));
    image_ = add(gtk_text_buffer_create_tag(buffer, "corvelane-image", "foreground-rgba", &orange, nullptr));
    blockquote_ =
        add(gtk_text_buffer_create_tag(buffer, "corvelane-blockquote", "foreground-rgba", &secondary, nullptr));

    // Pango takes a foreground alpha of 0 for "unset" and draws the bracket
    // opaque; the least alpha it keeps is as good as none.
    const GdkRGBA transparent{0, 0, 0, 2.0f / 65535.0f};
    box_ = gtk_text_buffer_create_tag(buffer, boxTagName, "foreground-rgba", &transparent, nullptr);
    hidden_ = gtk_text_buffer_create_tag(buffer, hiddenTagName, "invisible", TRUE, nullptr);
}

void MarkdownPreviewTags::setBoxExtraWidth(int pixels) {
    // The property counts in Pango units, 1024 to a pixel, so 5 pixels become 5120. A negative
    // width, from a box narrower than the bracket, becomes 0.
    g_object_set(box_, "letter-spacing", std::max(0, pixels) * PANGO_SCALE, nullptr);
}

GtkTextTag* MarkdownPreviewTags::styleTag(const MarkdownStyleRun& run) const {
    switch (run.style) {
        // An out of range level takes the nearest size: 0 reads headings_[0] and 9 reads
        // headings_[5].
        case MarkdownSpan::Style::heading: return headings_[std::clamp(run.headingLevel, 1, 6) - 1];
        case MarkdownSpan::Style::bold: return bold_;
        case MarkdownSpan::Style::italic: return italic_;
        case MarkdownSpan::Style::strikethrough: return strikethrough_;
        case MarkdownSpan::Style::highlight: return highlight_;
        case MarkdownSpan::Style::code: return code_;
        case MarkdownSpan::Style::link: return link_;
        case MarkdownSpan::Style::image: return image_;
        case MarkdownSpan::Style::blockquote: return blockquote_;
        // A list has no look of its own, so callers must be ready for a null tag.
        case MarkdownSpan::Style::list: return nullptr;
    }
    return nullptr;
}

}  // namespace corvelane
