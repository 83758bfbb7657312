/*
 * Connects a view's "decide-policy" signal to decideNavigation and carries out its verdict. The
 * handler gathers the URI, the new-window flag and, for file URIs, the local path, then tells
 * WebKit to use or ignore the request. The callbacks live on the heap and belong to the signal
 * connection.
 */
#include "app/shell/gtk/NavigationGuard.h"

#include "app/shell/NavigationPolicy.h"

#include <cstdio>

namespace corvelane {

namespace {

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    // FALSE leaves the decision to WebKit's default handling; TRUE at the end says it has been
    // settled here.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    const auto* seams = static_cast<const NavigationGuardSeams*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    NavigationRequest navigation;
    navigation.uri = uri ? uri : "";
    navigation.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (uriScheme(navigation.uri) == "file") {
        // A file URI that cannot be turned into a local path leaves filePath unset, while the
        // request still goes through the policy.
        if (char* path = g_filename_from_uri(navigation.uri.c_str(), nullptr, nullptr)) {
            navigation.filePath = std::filesystem::path(path);
            g_free(path);
        }
    }
    // The folder is asked for at each decision, so a change of it applies to the next navigation.
    const auto folder = seams->interfaceFolder ? seams->interfaceFolder() : std::nullopt;
    switch (decideNavigation(navigation, folder)) {
    case NavigationDecision::load:
        webkit_policy_decision_use(decision);
        break;
    case NavigationDecision::openInBrowser:
        webkit_policy_decision_ignore(decision);
        if (seams->openInBrowser) seams->openInBrowser(navigation.uri);
        break;
    case NavigationDecision::drop:
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
}

// GLib calls this when the connection goes, at the latest with the view.
void dropSeams(gpointer data, GClosure*) { delete static_cast<NavigationGuardSeams*>(data); }

// Here `data` is the copy of the URI made by openInDefaultBrowser; it is freed on success and on
// failure alike.
void browserLaunched(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        std::fprintf(stderr, "corvelane: cannot open %s in the browser: %s\n", static_cast<char*>(data),
                     error ? error->message : "unknown failure");
        if (error) g_error_free(error);
    }
    g_free(data);
}

}  // namespace

void guardNavigation(WebKitWebView* view, NavigationGuardSeams seams) {
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(onDecidePolicy), new NavigationGuardSeams(std::move(seams)),
                          dropSeams, GConnectFlags(0));
}

void openInDefaultBrowser(const std::string& uri) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, browserLaunched, g_strdup(uri.c_str()));
}

}  // namespace corvelane
