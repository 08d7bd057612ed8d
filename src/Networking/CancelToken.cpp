/*
 * Forwards a token's calls to its shared signal object; without one they do nothing.
 */
#include "Networking/CancelToken.h"

void CancelSignal::cancel() {
    if (m_cancelled)
        return;
    // Set before emitting, so a slot that cancels again returns early.
    m_cancelled = true;
    emit cancelled();
}

CancelToken CancelToken::create() {
    CancelToken token;
    token.m_state = std::make_shared<CancelSignal>();
    return token;
}

void CancelToken::cancel() const {
    if (m_state)
        m_state->cancel();
}

bool CancelToken::isCancelled() const {
    return m_state && m_state->isCancelled();
}
