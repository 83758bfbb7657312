/*
 * Links pass from openURLs through the intake filter into a queue, which is emptied into the model
 * as soon as one is attached. The model is locked anew for each operation, so links that arrive
 * after it is gone wait for the next attach. canLeave tries a save and turns a refusal into an
 * alert, while activated asks the model for a background sync and does nothing without one.
 */
#include "app/shell/DesktopLifecycle.h"


namespace corvelane {

std::string DesktopLifecycle::text(const std::optional<std::string>& locale, const std::string& chinese,
                                   const std::string& english) {
    // An "en" anywhere in the setting selects English, as in "en-US"; an unset or other value
    // gives Chinese.
    return locale.value_or("").find("en") != std::string::npos ? english : chinese;
}

void DesktopLifecycle::log(const std::string& message) const {
    if (seams_.log) seams_.log(kLogPrefix + message);
}

void DesktopLifecycle::attach(const std::shared_ptr<LifecycleModel>& model) {
    model_ = model;
    flushPendingRoutes();
}

void DesktopLifecycle::openURLs(const std::vector<std::string>& urls, double now) {
    std::string list = "[";
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (i > 0) list += ", ";
        list += "\"" + urls[i] + "\"";
    }
    list += "]";
    log("application(_:open:) 入口 urls=" + list + " t=" + logTimeText(now));
    recordIncomingURLs(urls, kOpenSource, now);
}

void DesktopLifecycle::recordIncomingURLs(const std::vector<std::string>& urls, std::string_view source,
                                          double now) {
    for (const auto& url : urls) {
        auto outcome = intake_.intake(url, source, now);
        log(outcome.logLine);
        if (!outcome.accepted) continue;
        pendingRoutes_.push_back(CorvelaneURLRoute::fromURL(url));
        // Flushed inside the loop, so with a model attached the first link takes effect before the
        // second is filtered.
        flushPendingRoutes();
    }
}

void DesktopLifecycle::flushPendingRoutes() {
    auto model = model_.lock();
    if (!model) return;
    // Taken out first: a route's effect may bring in another URL.
    auto routes = std::move(pendingRoutes_);
    // A moved-from vector has unspecified content; clearing it gives links queued during the loop
    // an empty start.
    pendingRoutes_.clear();
    for (const auto& route : routes) {
        switch (route.kind) {
        case CorvelaneURLRoute::Kind::today:
            model->showTasks();
            break;
        case CorvelaneURLRoute::Kind::compose:
            model->showTasks();
            model->presentTaskComposer();
            break;
        case CorvelaneURLRoute::Kind::captureTask:
            model->showTasks();
            model->captureTask(route.text);
            break;
        case CorvelaneURLRoute::Kind::unknown:
            break;
        }
    }
}

bool DesktopLifecycle::canLeave(bool nativeTextComposing) {
    auto model = model_.lock();
    // Without a model the answer is no, and no alert is shown.
    if (!model) return false;
    const auto locale = seams_.locale ? seams_.locale() : std::nullopt;
    if (nativeTextComposing) {
        model->setErrorMessage(text(locale, "请先完成中文输入，再关闭或退出。",
                                    "Finish text input before closing or quitting."));
    } else {
        const auto snapshot = model->editorSnapshot();
        // The focus goes before the save, so that a pending native edit is committed in time to be
        // saved. It stays where it is when the snapshot's second member is set.
        if ((!snapshot || !snapshot->second) && seams_.clearFocus) seams_.clearFocus();
        if (model->save()) return true;
    }
    LeaveAlert alert;
    alert.message = text(locale, "笔记尚未保存", "Unsaved note");
    // Read after the attempt, so a message left by the composing branch or the save takes the
    // place of the stock text.
    alert.informativeText = model->errorMessage().value_or(
        text(locale, "草稿已保留，请先保存后再关闭。", "Your draft is kept — save it before closing."));
    alert.button = text(locale, "返回编辑", "Back to Editing");
    if (seams_.showAlert) seams_.showAlert(alert);
    return false;
}

void DesktopLifecycle::activated() {
    if (auto model = model_.lock()) model->syncInBackground();
}

}  // namespace corvelane
