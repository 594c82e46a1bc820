/*
 * Posts desktop notifications for events, at most one per identity while its reservation stands,
 * and hands a click on one back to the reveal handler. Authorization has to be granted first; then
 * announce() reserves the identity and an hourly slot before post() suspends on the notification
 * center. A post that fails or goes stale gives both back. The notifier owns the picture files it
 * is handed: each is deleted on refusal or failure, when its notification closes, or at
 * destruction.
 */
#include "notices/EventNotifier.h"

#include "platform/Async.h"
#include "presentation/ShownText.h"

#include <QPointer>
#include <system_error>

namespace orvane::notices {

EventNotifier::EventNotifier(platform::NotificationCenter& center, platform::Clock& clock)
    : center_(center)
    , clock_(clock) {}

// The delegate is cleared first so that the center no longer holds a pointer to this object.
// Pictures of notifications still open are deleted here, since didClose() can no longer do it.
EventNotifier::~EventNotifier() {
    center_.setDelegate(nullptr);
    for (const auto& [identifier, picture] : pictures_) {
        removePicture(picture);
    }
}

QCoro::Task<void> EventNotifier::requestAuthorizationIfNeeded() {
    if (requested_) {
        co_return;
    }
    // Set before anything can fail, so the question is never repeated in this run.
    requested_ = true;
    if (!available()) {
        authorized_.set(false);
        co_return;
    }
    center_.setDelegate(this);
    center_.setCategories({std::string(categoryIdentifier)});
    const platform::Guard alive(this);
    const platform::ErrorHandler refused = platform::exceptionHandler([this](const std::exception& error) {
        authorized_.set(false);
        log_.error(std::string("autorização de notificação recusada: ") + error.what());
    });
    const platform::Guarded<bool> granted =
        co_await platform::awaitGuarded(center_.requestAuthorization(), alive, refused);
    // After an exception the handler has already set authorized_ to false, so an empty result
    // changes nothing here.
    if (granted) {
        authorized_.set(*granted);
    }
}

QCoro::Task<bool> EventNotifier::announce(EventNotificationIdentity identity, std::string title,
                                          std::string body, bool sound,
                                          std::optional<std::filesystem::path> picture,
                                          GenerationSource currentGeneration) {
    // The picture file passes to this call even when the announcement is refused, so the caller
    // must not count on it afterwards.
    if (!reserve(identity, currentGeneration)) {
        removePicture(picture);
        co_return false;
    }
    co_return co_await post(std::move(identity), std::move(title), std::move(body), sound, std::move(picture),
                            std::move(currentGeneration));
}

// A true result leaves the identity in announced_ and a slot taken, so the caller must go on to
// post it or call release(). The hourly limit is asked last: a refusal for authorization,
// generation or a duplicate never reaches policy_.
bool EventNotifier::reserve(const EventNotificationIdentity& identity,
                            const GenerationSource& currentGeneration) {
    if (authorized_.peek() != true) {
        return false;
    }
    if (!currentGeneration || currentGeneration() != identity.generation) {
        return false;
    }
    if (announced_.contains(identity)) {
        return false;
    }
    if (!policy_.allow(clock_.now())) {
        log_.info("teto de " + std::to_string(policy_.maxPerHour) +
                  " avisos por hora atingido; evento apenas registrado");
        return false;
    }
    // Held before anything suspends, so a second announcement of the same identity is refused
    // meanwhile.
    announced_.insert(identity);
    return true;
}

// Undoes both effects of reserve(), so the same event can be announced again. It must run once per
// reservation, or the hourly limit would be refunded twice.
void EventNotifier::release(const EventNotificationIdentity& identity) {
    announced_.erase(identity);
    policy_.refund();
}

// The arguments are taken by value because the guard and the error handler refer to identity and
// currentGeneration across the suspension, so both must live in the coroutine itself.
QCoro::Task<bool> EventNotifier::post(EventNotificationIdentity identity, std::string title, std::string body,
                                      bool sound, std::optional<std::filesystem::path> picture,
                                      GenerationSource currentGeneration) {
    platform::NotificationRequest request;
    request.identifier = identity.requestIdentifier();
    // Texts of the engine's (an event's label, a source's name) may be of any length: the desktop is
    // handed what a notification can show.
    request.title = presentation::ShownText::boundedUtf8(title, presentation::ShownText::noticeCharacters);
    request.body = presentation::ShownText::boundedUtf8(body, presentation::ShownText::noticeCharacters);
    request.categoryIdentifier = std::string(categoryIdentifier);
    request.threadIdentifier = identity.threadIdentifier();
    request.userInfo = identity.userInfo();
    request.sound = sound;
    // Logged as given, whether or not it could be attached.
    const bool withPicture = picture.has_value();
    if (picture) {
        request.attachment =
            platform::NotificationAttachment::make(identity.attachmentIdentifier(), *picture);
        // Emptying picture along with deleting its file keeps the later steps from deleting it
        // again or recording it in pictures_.
        if (!request.attachment) {
            // Unreadable or not a picture: posted without one.
            removePicture(std::exchange(picture, std::nullopt));
        }
    }

    const platform::Guard current(this, [&currentGeneration, &identity] {
        return currentGeneration && currentGeneration() == identity.generation;
    });
    const platform::ErrorHandler failed =
        platform::exceptionHandler([this, &identity](const std::exception& error) {
            release(identity);
            log_.error(std::string("falha ao publicar aviso: ") + error.what());
        });
    const platform::Guarded<void> added =
        co_await platform::awaitGuarded(center_.add(request), current, failed);
    // Tested before the plain failure because the request may already have reached the desktop; it
    // is withdrawn both as pending and as delivered.
    if (added.stale()) {
        // The processor was switched or the connection rebuilt while the request was being added.
        center_.removePending({request.identifier});
        center_.removeDelivered({request.identifier});
        removePicture(picture);
        release(identity);
        log_.info("aviso obsoleto removido após troca de processador");
        co_return false;
    }
    // No release() here: when adding failed, the error handler has already done it.
    if (!added) {
        // Gone, or not posted: the picture is nobody's.
        removePicture(picture);
        co_return false;
    }
    // The file is kept under the request identifier, the key by which didClose() finds it.
    if (picture) {
        pictures_.insert_or_assign(request.identifier, *picture);
    }
    log_.info("aviso publicado para " + identity.eventID + " (anexo: " + (withPicture ? "true" : "false") +
              ")");
    co_return true;
}

// Until both functions are set, didReceive() drops clicks.
void EventNotifier::setClickHandler(GenerationSource currentGeneration, RevealHandler reveal) {
    clickGeneration_ = std::move(currentGeneration);
    reveal_ = std::move(reveal);
}

platform::NotificationPresentation EventNotifier::willPresent(const platform::NotificationRequest&) {
    return platform::NotificationPresentation{true, true, false};
}

void EventNotifier::didReceive(const platform::NotificationResponse& response) {
    const auto identity = EventNotificationIdentity::fromUserInfo(response.userInfo);
    if (!identity || !clickGeneration_ || !reveal_) {
        return;
    }
    if (clickGeneration_() != identity->generation) {
        return; // a notification of another processor or of an earlier connection
    }
    reveal_(identity->eventID);
}

// A notification without a picture has no entry and needs nothing. The identity stays in
// announced_, so closing a notification does not let its event be announced again.
void EventNotifier::didClose(const std::string& requestIdentifier) {
    const auto found = pictures_.find(requestIdentifier);
    if (found == pictures_.end()) {
        return;
    }
    removePicture(found->second);
    pictures_.erase(found);
}

// The error_code overload reports a failed deletion without throwing, which matters because the
// destructor calls this too.
void EventNotifier::removePicture(const std::optional<std::filesystem::path>& picture) {
    if (picture) {
        std::error_code ignored;
        std::filesystem::remove(*picture, ignored);
    }
}

} // namespace orvane::notices
