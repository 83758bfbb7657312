// The web interface host in this process, on the test's display: the pages
// it loads read back from the view, the scheme serving the interface folder
// to a real page, the page globals, and the bridge adapter of a view.
#include "app/shell/gtk/GLibMainQueue.h"
#include "app/shell/gtk/LeaveAlertDialog.h"
#include "app/shell/gtk/WebInterfaceHost.h"
#include "app/bridge/NativeIntegrationStore.h"
#include "platform/webkit/GtkRuntime.h"
#include "platform/webkit/WebKitURIScheme.h"
#include "support/TempDir.h"
#include "fakes/TestBridgeRoot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>

namespace corvelane::test {
namespace {

using namespace std::chrono_literals;

// Runs the main context until `done` holds or the limit passes.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    // A steady clock is used, so a change of the system time can neither shorten nor stretch the
    // wait. The condition is tested before the deadline, so one that already holds gives true even
    // with a limit of zero.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // FALSE makes the iteration return at once when nothing is ready. A blocking one could
        // sleep past the deadline on an idle context. The short sleep after it keeps the loop from
        // using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// WebKit also emits WEBKIT_LOAD_FINISHED after a load that failed, so the flag means the load
// ended, not that the page arrived. Tests must still look at the page itself.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
}

// Call this before the main context runs again after a load was started: a finish that was already
// delivered is not seen, and the wait then lasts the full limit. The handler writes to a local of
// this function, so it is disconnected on the timeout path too.
bool waitForLoad(WebKitWebView* view) {
    bool finished = false;
    const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &finished);
    const bool loaded = spinUntil([&] { return finished; });
    g_signal_handler_disconnect(view, handler);
    return loaded;
}

// Turns the asynchronous evaluation into a blocking call by running the main context until the
// callback came. The separate flag is needed because the callback may itself deliver nullopt. A
// caller therefore can't tell a timeout from an evaluation without a result.
std::optional<std::string> evaluate(const platform::WebKitViewHandle& view, const std::string& script) {
    bool done = false;
    std::optional<std::string> value;
    view.evaluateForJSON(script, [&](std::optional<std::string> json) {
        value = std::move(json);
        done = true;
    });
    if (!spinUntil([&] { return done; })) return std::nullopt;
    return value;
}

// What evaluate returns is JSON text, so an expected string needs its quotes and escapes as well:
// undefined as a string is compared as "undefined" with the quotes included.
std::string jsonText(const std::string& text) { return nlohmann::json(text).dump(); }

// The stream is a temporary that is closed at the end of its statement, so the text is on disk
// when this returns and a page may be loaded right after.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class WebInterfaceHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(platform::startGtk()) << "these tests need a display"; }

    WebInterfaceHost::Options options(const std::optional<std::filesystem::path>& interfaceFolder) {
        WebInterfaceHost::Options options;
        options.registry = registry;
        // The folder and the directory are captured by value, so the callable stays valid after
        // this method has returned. Without a folder environmentPath stays unset, and the current
        // directory given is the test's own temporary one, not that of the process.
        options.searchInputs = [interfaceFolder, cwd = dir.path()] {
            ReactUISearchInputs inputs;
            if (interfaceFolder) inputs.environmentPath = interfaceFolder->string();
            inputs.currentDirectory = cwd;
            return inputs;
        };
        return options;
    }

    // The bridge gets the same registry as the hosts from options(), and its database lies in the
    // test's temporary folder, so no state passes between tests. The services are moved away in
    // the last step and must be complete by then. Callers check the result for null.
    std::shared_ptr<ReactNativeBridge> makeBridge() {
        BridgeServices services;
        services.mainQueue = std::make_shared<GLibMainQueue>();
        test::lendTestRoot(services);
        services.registry = registry;
        NativeIntegrationStore::Environment environment{
            {NativeIntegrationStore::kDatabasePathVariable, dir.file("store.sqlite3")}};
        return ReactNativeBridge::make(environment, std::move(services));
    }

    // Makes the main view, waits for its page and keeps it.
    std::shared_ptr<WebKitBridgeView> showMainView(WebInterfaceHost& host) {
        // The widget goes into views before the main context runs, so it is owned throughout the
        // load. EXPECT is used since gtest's ASSERT macros need a function returning void; after a
        // failed load the view is still returned.
        GtkWidget* widget = host.makeMainView();
        views.push_back(platform::GObjectOwner<GtkWidget>::sink(widget));
        EXPECT_TRUE(waitForLoad(WEBKIT_WEB_VIEW(widget)));
        return host.mainView();
    }

    // Members are destroyed in reverse order: the widgets go first, then this reference to the
    // registry, and the folder last, when no view of the fixture can still read from it.
    TempDir dir;
    std::shared_ptr<WebViewRegistry> registry = std::make_shared<WebViewRegistry>();
    std::vector<platform::GObjectOwner<GtkWidget>> views;
};

TEST_F(WebInterfaceHostTest, WithoutABridgeTheDatabasePageShowsAndNoHandlerIsThere) {
    writeFile(dir.path() / "ui" / "index.html", "<p>interface</p>");
    WebInterfaceHost host(options(dir.path() / "ui"));
    auto view = showMainView(host);
    ASSERT_TRUE(view);
    EXPECT_EQ(evaluate(view->handle(), "document.body.innerHTML"),
              jsonText("<h1>Corvelane 数据库无法打开</h1><p>请检查应用权限后重试。</p>"));
    EXPECT_EQ(evaluate(view->handle(), "typeof window.webkit?.messageHandlers?.corvelaneNative"),
              jsonText("undefined"));
    EXPECT_EQ(registry->lastWebView(), view);
}

// The reverse case: a bridge but no interface folder. The message handler is there even on the
// error page, so it depends on the bridge and not on which page was loaded.
TEST_F(WebInterfaceHostTest, WithoutAnInterfaceTheMissingInterfacePageShows) {
    auto bridge = makeBridge();
    ASSERT_TRUE(bridge);
    auto hostOptions = options(std::nullopt);
    hostOptions.bridge = bridge;
    WebInterfaceHost host(std::move(hostOptions));
    auto view = showMainView(host);
    ASSERT_TRUE(view);
    EXPECT_EQ(evaluate(view->handle(), "document.body.innerHTML"),
              jsonText("<h1>Corvelane React UI 未找到</h1><p>请先运行 npm run build --workspace @corvelane/desktop。</p>"));
    EXPECT_EQ(view->uri(), "about:blank");
    EXPECT_EQ(evaluate(view->handle(), "typeof window.webkit.messageHandlers.corvelaneNative"), jsonText("object"));
}

TEST_F(WebInterfaceHostTest, TheSchemeServesTheFolderToASecureModulePage) {
    const auto ui = dir.path() / "ui";
    writeFile(ui / "index.html",
              "<!doctype html><html><head><script type=\"module\" src=\"assets/mod.js\"></script></head>"
              "<body>index</body></html>");
    writeFile(ui / "assets" / "mod.js", "window.__module = 'ran';");
    writeFile(ui / "assets" / "data.json", "{\"n\":1}");
    // This file lies beside the ui folder, not in it. The page's URL parser folds both ".." and
    // "%2E%2E", so both probes for it ask for /secret.txt, a path that doesn't exist under ui.
    writeFile(dir.path() / "secret.txt", "secret");
    auto bridge = makeBridge();
    auto hostOptions = options(ui);
    hostOptions.bridge = bridge;
    WebInterfaceHost host(std::move(hostOptions));
    auto view = showMainView(host);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->uri(), "corvelane://app/index.html");
    // The null fallback keeps an unset global a valid JSON value. Each evaluate runs the main
    // context itself, so the outer limit is only checked between two evaluations.
    ASSERT_TRUE(spinUntil([&] { return evaluate(view->handle(), "window.__module ?? null") == jsonText("ran"); }));
    // The page declares no charset of its own, so UTF-8 has to come from the content type of the
    // response.
    EXPECT_EQ(evaluate(view->handle(), "[location.origin, String(isSecureContext), document.characterSet]"),
              R"(["corvelane://app","true","UTF-8"])");

    // Each fetch reports its status and type, or "refused".
    const char* probe =
        "window.__probe = null;"
        "Promise.all(['assets/data.json', 'index.html?capture=1', 'assets/mod.js', 'assets/../../secret.txt',"
        "  'assets/%2E%2E/%2E%2E/secret.txt', 'assets/a%00.json', 'assets/missing.js', 'assets/', '/'].map((u) =>"
        "  fetch(u).then(async (r) => `${r.status}|${r.headers.get('content-type')}|${(await r.text()).length}`,"
        "                () => 'refused')))"
        ".then((r) => { window.__probe = r; }); true";
    // The script ends in true so that evaluate gets a plain value at once instead of a promise.
    // The fetches go on in the page, and window.__probe stays null until all of them have settled.
    ASSERT_TRUE(evaluate(view->handle(), probe));
    std::optional<std::string> results;
    ASSERT_TRUE(spinUntil([&] {
        results = evaluate(view->handle(), "window.__probe");
        return results && *results != "null";
    }));
    // The last number is the length of the body: {"n":1} has 7 characters, and mod.js has 24. The
    // query of index.html?capture=1 doesn't keep the file from being found. A directory is refused
    // just like a missing file.
    EXPECT_EQ(nlohmann::json::parse(*results),
              nlohmann::json::array({"200|application/json|7", "200|text/html; charset=utf-8|110",
                                     "200|text/javascript|24", "refused", "refused", "refused", "refused", "refused",
                                     "refused"}));
}

// The quote, the line break and the closing script tag would each break a value pasted raw into a
// script. The channel is the end of the bundle identifier: app.corvelane.macos.internal gives
// internal.
TEST_F(WebInterfaceHostTest, PageGlobalsGoThroughTheJSONStringWriter) {
    writeFile(dir.path() / "ui" / "index.html", "<p>x</p>");
    auto hostOptions = options(dir.path() / "ui");
    hostOptions.bundle = BundleInfo{std::string("app.corvelane.macos.internal"), std::string("sto\"re\n</script>")};
    hostOptions.bridge = makeBridge();
    WebInterfaceHost host(std::move(hostOptions));
    auto view = showMainView(host);
    ASSERT_TRUE(view);
    EXPECT_EQ(evaluate(view->handle(), "[window.__CORVELANE_CHANNEL__, window.__CORVELANE_DISTRIBUTION__]"),
              nlohmann::json::array({"internal", "sto\"re\n</script>"}).dump());
    // The internal channel collects the page's errors.
    EXPECT_EQ(evaluate(view->handle(), "Array.isArray(window.__cvErrs)"), "true");
}

TEST_F(WebInterfaceHostTest, OnOtherChannelsThereIsOnlyTheChannelGlobal) {
    writeFile(dir.path() / "ui" / "index.html", "<p>x</p>");
    auto hostOptions = options(dir.path() / "ui");
    hostOptions.bundle = BundleInfo{std::string("app.corvelane.macos.dev"), std::string("")};
    hostOptions.bridge = makeBridge();
    WebInterfaceHost host(std::move(hostOptions));
    auto view = showMainView(host);
    ASSERT_TRUE(view);
    // typeof is used because JSON writes an undefined array element as null, which would hide the
    // difference between a missing global and one set to null.
    EXPECT_EQ(evaluate(view->handle(),
                       "[window.__CORVELANE_CHANNEL__, typeof window.__CORVELANE_DISTRIBUTION__, typeof window.__cvErrs]"),
              R"(["dev","undefined","undefined"])");
}

TEST_F(WebInterfaceHostTest, TheCaptureURLIsTheCapturePageOrTheNullDeviceWithItsQuery) {
    WebInterfaceHost without(options(std::nullopt));
    EXPECT_EQ(without.captureLaunchURL(), "file:///dev/null?capture=1");
    writeFile(dir.path() / "ui" / "index.html", "<p>x</p>");
    WebInterfaceHost with(options(dir.path() / "ui"));
    EXPECT_EQ(with.captureLaunchURL(), "corvelane://app/index.html?capture=1");
}

TEST_F(WebInterfaceHostTest, AViewHasOneAdapterWhileItLivesAndItTellsWhenTheViewIsGone) {
    writeFile(dir.path() / "ui" / "index.html", "<p>x</p>");
    WebInterfaceHost host(options(dir.path() / "ui"));
    auto main = showMainView(host);
    ASSERT_TRUE(main);
    EXPECT_EQ(WebKitBridgeView::of(main->view()), main);
    EXPECT_FALSE(main->isClosed());
    // The web process ends asynchronously, hence the wait below. Both the widget and the adapter
    // are still held by the test, so closing follows the end of the process, not the last
    // reference, and the registry then stops reporting the view.
    webkit_web_view_terminate_web_process(main->view());
    EXPECT_TRUE(spinUntil([&] { return main->isClosed(); }));
    EXPECT_EQ(registry->lastWebView(), nullptr);
}

TEST_F(WebInterfaceHostTest, TheLeaveAlertIsAModalDialogOverTheWindowWithItsTextsAndOneButton) {
    GtkWidget* window = gtk_window_new();
    gtk_window_present(GTK_WINDOW(window));
    GtkWidget* dialog = showLeaveAlert(GTK_WINDOW(window), LeaveAlert{"Unsaved note", "disk full", "Back to Editing"});
    ASSERT_TRUE(GTK_IS_MESSAGE_DIALOG(dialog));
    // The extra reference keeps the dialog object valid after its dismissal, so that its
    // visibility can still be read below.
    g_object_ref(dialog);
    char* text = nullptr;
    char* secondary = nullptr;
    g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
    EXPECT_STREQ(text, "Unsaved note");
    EXPECT_STREQ(secondary, "disk full");
    g_free(text);
    g_free(secondary);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window));
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    ASSERT_TRUE(GTK_IS_BUTTON(button));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Back to Editing");
    // Answering it dismisses it.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    EXPECT_TRUE(spinUntil([&] { return !gtk_widget_get_visible(dialog); }));
    g_object_unref(dialog);
    // GTK holds its own reference to a toplevel window, so it has to be destroyed explicitly;
    // dropping a reference would not close it.
    gtk_window_destroy(GTK_WINDOW(window));
}

// A fresh context keeps these registrations apart from the hosts of the other tests. The refusal
// concerns the name, not the context: after the second corvelane fails, another scheme is still
// accepted.
TEST_F(WebInterfaceHostTest, AContextTakesASchemeOnceOnly) {
    platform::GObjectOwner<WebKitWebContext> context(webkit_web_context_new());
    auto none = [](const std::string&) -> std::optional<platform::URISchemeBody> { return std::nullopt; };
    EXPECT_TRUE(platform::bindURIScheme(context.get(), "corvelane", none, -1100));
    EXPECT_FALSE(platform::bindURIScheme(context.get(), "corvelane", none, -1100));
    EXPECT_TRUE(platform::bindURIScheme(context.get(), "corvelane-other", none, -1100));
    EXPECT_EQ(platform::contentTypeOf({"text/html", std::string("utf-8"), ""}), "text/html; charset=utf-8");
    EXPECT_EQ(platform::contentTypeOf({"image/png", std::nullopt, ""}), "image/png");
}

// No fixture and no display are needed, as GdkRGBA is a plain struct. The greys are quotients such
// as 36/255, about 0.141, and are compared with float tolerance, while 1.0 is exact and can be
// tested with ==.
TEST(WebInterfaceBackdrop, DarkIsTheDarkGreyAndLightIsWhite) {
    const GdkRGBA dark = WebInterfaceHost::backdropColour(true);
    const GdkRGBA light = WebInterfaceHost::backdropColour(false);
    EXPECT_FLOAT_EQ(dark.red, 36.0f / 255.0f);
    EXPECT_FLOAT_EQ(dark.green, 36.0f / 255.0f);
    EXPECT_FLOAT_EQ(dark.blue, 38.0f / 255.0f);
    EXPECT_FLOAT_EQ(dark.alpha, 1.0f);
    EXPECT_TRUE(light.red == 1.0f && light.green == 1.0f && light.blue == 1.0f && light.alpha == 1.0f);
}

}  // namespace
}  // namespace corvelane::test
