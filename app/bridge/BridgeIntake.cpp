// The message intake of ReactNativeBridge: reading a message, routing it to
// its thread and handler, and sending its one reply.
#include "app/bridge/BridgeChannelNames.h"
#include "app/bridge/BridgeError.h"
#include "app/bridge/BridgeErrorText.h"
#include "app/bridge/BridgeJSON.h"
#include "app/bridge/ReactNativeBridge.h"
#include "core/base/JSONDecodingError.h"

#include <atomic>
#include <string>

namespace corvelane {

struct TaskReply::State {
    State(std::string channel, std::string id, ReplyTarget target, std::weak_ptr<MainQueue> mainQueue,
          std::shared_ptr<WebViewRegistry> registry)
        : channel(std::move(channel)),
          id(std::move(id)),
          target(std::move(target)),
          mainQueue(std::move(mainQueue)),
          registry(std::move(registry)) {}

    ~State() {
        if (answered.load()) return;
        try {
            answer(nullptr, BridgeError::taskEndedWithoutReply(channel).describe());
        } catch (...) {
            // Out of memory while answering: the page keeps waiting, the process goes on.
        }
    }

    void answer(const nlohmann::json& result, const std::optional<std::string>& error) {
        if (answered.exchange(true)) return;
        if (deliverAtOnce) {
            deliver(serializedReply(id, result, error), target, *registry);
            // Let the held messages go only once this reply is out.
            intakeHold.reset();
            return;
        }
        auto queue = mainQueue.lock();
        if (!queue) return;
        queue->post([reply = serializedReply(id, result, error), target = target, registry = registry] {
            deliver(reply, target, *registry);
        });
    }

    const std::string channel;
    const std::string id;
    const ReplyTarget target;
    // Weak: a queue that goes away with work still in it must not be kept
    // alive by that work.
    const std::weak_ptr<MainQueue> mainQueue;
    const std::shared_ptr<WebViewRegistry> registry;
    std::atomic<bool> answered{false};
    // A deferred main-thread channel's: answered on the main thread, with
    // the bridge's intake held until then.
    bool deliverAtOnce = false;
    std::shared_ptr<void> intakeHold;
};

void TaskReply::succeed(nlohmann::json result) const { state_->answer(result, std::nullopt); }

void TaskReply::fail(std::exception_ptr failure) const { state_->answer(nullptr, bridgeErrorText(failure)); }

void ReactNativeBridge::receive(std::string_view messageText, const std::shared_ptr<BridgeWebView>& view) {
    // While held, and until the held messages have run, newer ones queue
    // behind them so that the order of arrival stays the order of handling.
    if (intakeHolds_ > 0 || !heldMessages_.empty()) {
        heldMessages_.emplace_back(std::string(messageText), view);
        return;
    }
    receiveNow(messageText, view);
}

std::shared_ptr<void> ReactNativeBridge::holdIntake() {
    ++intakeHolds_;
    std::weak_ptr<ReactNativeBridge> weak = weak_from_this();
    return std::shared_ptr<void>(nullptr, [weak](void*) {
        if (auto self = weak.lock()) self->releaseIntakeHold();
    });
}

void ReactNativeBridge::releaseIntakeHold() {
    if (--intakeHolds_ > 0 || heldMessages_.empty() || replayPosted_) return;
    replayPosted_ = true;
    services_.mainQueue->post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->replayHeldMessages();
    });
}

void ReactNativeBridge::replayHeldMessages() {
    replayPosted_ = false;
    // A replayed message may hold the intake again; the rest then waits for
    // that hold's release, which posts the next replay.
    while (intakeHolds_ == 0 && !heldMessages_.empty()) {
        auto [text, view] = std::move(heldMessages_.front());
        heldMessages_.pop_front();
        receiveNow(text, view);
    }
}

void ReactNativeBridge::receiveNow(std::string_view messageText, const std::shared_ptr<BridgeWebView>& view) {
    // Only the application's own pages may ask anything of the native side.
    if (!view || view->uri().compare(0, std::char_traits<char>::length(kAppOrigin), kAppOrigin) != 0) return;

    std::optional<MessageDocument> message = parseMessageJSON(messageText);
    if (!message || !message->value.is_object()) return;
    nlohmann::json* document = &message->value;
    auto idMember = document->find("id");
    auto channelMember = document->find("channel");
    if (idMember == document->end() || !idMember->is_string()) return;
    std::string id = idMember->get<std::string>();
    // Nested beyond the bound: no handler runs on a payload whose deep parts
    // were left unread, but the page learns why at once.
    if (message->deepPath) {
        replyNow(id, nullptr, JSONDecodingError::nestingTooDeep(*message->deepPath).describe(), ReplyTarget{view});
        return;
    }
    if (channelMember == document->end() || !channelMember->is_string()) return;
    std::string channel = channelMember->get<std::string>();
    nlohmann::json payload = nlohmann::json::object();
    if (auto found = document->find("payload"); found != document->end() && found->is_object()) {
        payload = std::move(*found);
    }
    ReplyTarget target{view};

    if (BridgeChannelNames::isTaskChannel(channel)) {
        startTaskChannel(std::move(channel), std::move(payload), std::move(id), std::move(target));
        return;
    }
    if (channel == BridgeChannelNames::kAppEvent) {
        std::string event;
        if (auto found = payload.find("event"); found != payload.end() && found->is_string()) {
            event = found->get<std::string>();
        }
        std::optional<nlohmann::json> inner;
        if (auto found = payload.find("payload"); found != payload.end()) inner = *found;
        std::optional<std::string> error;
        try {
            if (services_.eventBus) services_.eventBus->handleWebEvent(event, inner, view);
        } catch (...) {
            error = bridgeErrorText(std::current_exception());
        }
        replyNow(id, nullptr, error, target);
        return;
    }
    if (BridgeChannelNames::runsOnMainThread(channel)) {
        if (const auto* deferred = services_.mainThreadChannels->findDeferred(channel)) {
            auto state = std::make_shared<TaskReply::State>(channel, std::move(id), std::move(target),
                                                            services_.mainQueue, services_.registry);
            state->deliverAtOnce = true;
            state->intakeHold = holdIntake();
            TaskReply reply(std::move(state));
            try {
                (*deferred)(*this, payload, view, reply);
            } catch (...) {
                reply.fail(std::current_exception());
            }
            return;
        }
        nlohmann::json result;
        std::optional<std::string> error;
        try {
            result = services_.mainThreadChannels->handle(*this, channel, payload, view);
        } catch (...) {
            result = nullptr;
            error = bridgeErrorText(std::current_exception());
        }
        replyNow(id, result, error, target);
        return;
    }
    routeDatabaseChannel(std::move(channel), std::move(payload), std::move(id), std::move(target));
}

void ReactNativeBridge::replyNow(const std::string& id, const nlohmann::json& result,
                                 const std::optional<std::string>& error, const ReplyTarget& target) const {
    deliver(serializedReply(id, result, error), target, *services_.registry);
}

void ReactNativeBridge::routeDatabaseChannel(std::string channel, nlohmann::json payload, std::string id,
                                             ReplyTarget target) {
    databaseQueue().async([self = shared_from_this(), channel = std::move(channel), payload = std::move(payload),
                           id = std::move(id), target = std::move(target)]() mutable {
        nlohmann::json result;
        std::optional<std::string> script;
        if (const auto& writer = self->services_.databaseReplyWriter) {
            // Long lists are written straight from their records into the
            // script. Should that give up for want of memory, the channel
            // (a read) runs once more and is answered as a value.
            script = writtenReplyScript(id, [&](std::string& out) {
                BridgeStoreContext context = self->storeContext();
                return writer(context, channel, payload, out);
            });
        }
        if (!script) {
            std::optional<std::string> error;
            try {
                BridgeStoreContext context = self->storeContext();
                result = self->services_.databaseChannels(context, channel, payload);
            } catch (...) {
                result = nullptr;
                error = bridgeErrorText(std::current_exception());
            }
            script = replyScript(serializedReply(id, result, error));
        }
        std::shared_ptr<MainQueue> mainQueue = self->services_.mainQueue;
        std::shared_ptr<WebViewRegistry> registry = self->services_.registry;
        std::weak_ptr<ReactNativeBridge> weak = self;
        // Let go before the hop is posted, so that a bridge released
        // meanwhile is gone by the time the hop runs.
        self.reset();
        mainQueue->post([weak = std::move(weak), script = std::move(*script), target = std::move(target),
                         registry = std::move(registry)] {
            if (weak.expired()) return;
            deliverScript(script, target, *registry);
        });
        // A large result takes a while to free: that happens here, on this
        // queue, while the page already has its reply.
        result = nullptr;
        payload = nullptr;
    });
}

void ReactNativeBridge::startTaskChannel(std::string channel, nlohmann::json payload, std::string id,
                                         ReplyTarget target) {
    auto state = std::make_shared<TaskReply::State>(channel, std::move(id), target, services_.mainQueue,
                                                    services_.registry);
    services_.mainQueue->post([weak = weak_from_this(), channel = std::move(channel), payload = std::move(payload),
                               view = std::move(target.webView), state = std::move(state)]() mutable {
        auto self = weak.lock();
        if (!self) {
            state->answered = true;  // a task whose bridge is gone ends without reply
            return;
        }
        TaskReply reply(std::move(state));
        try {
            const TaskChannels::Handler* handler = self->services_.taskChannels->find(channel);
            if (handler == nullptr) throw BridgeError::unsupportedChannel(channel);
            (*handler)(*self, payload, view, reply);
        } catch (...) {
            reply.fail(std::current_exception());
        }
    });
}

}  // namespace corvelane
