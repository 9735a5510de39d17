#pragma once

#include <memory>

namespace kit {

// Base of every delegate and data-source interface. A view holds its delegate through a
// DelegatePointer, which turns null once the delegate object is destroyed, so a screen
// that goes away while its widgets are being torn down is never called back.
class Delegate {
public:
    Delegate() : m_token(std::make_shared<char>(0)) {}
    Delegate(const Delegate&) : Delegate() {}
    Delegate& operator=(const Delegate&) { return *this; }
    virtual ~Delegate() = default;

    std::weak_ptr<char> lifetimeToken() const { return m_token; }

private:
    std::shared_ptr<char> m_token;
};

// A weak reference to a delegate interface T (T derives from Delegate).
template <class T> class DelegatePointer {
public:
    DelegatePointer() = default;
    DelegatePointer(T* target) { reset(target); } // NOLINT: implicit on purpose
    DelegatePointer& operator=(T* target)
    {
        reset(target);
        return *this;
    }

    void reset(T* target)
    {
        m_target = target;
        m_token = target ? static_cast<const Delegate*>(target)->lifetimeToken() : std::weak_ptr<char>();
    }
    T* get() const { return m_token.expired() ? nullptr : m_target; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_target = nullptr;
    std::weak_ptr<char> m_token;
};

} // namespace kit
