#pragma once

// What the API client tells the sign-in session. Both hooks are called on the
// main thread, after the failing call has already received its error; they may
// be called any number of times. The implementing class must also be a QObject
// (the client holds it by a weak reference).
class AuthObserver {
public:
    virtual ~AuthObserver() = default;

    // A 401 answer to a request that allows the sign-in interceptor.
    virtual void didReceiveUnauthorized() = 0;
    // Every 419 answer: the cookie session has expired.
    virtual void didReceiveSessionExpired() = 0;
};
