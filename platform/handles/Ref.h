// One reference to an object counted by AddRef and Release: a COM interface (the imaging code's WIC
// objects) or one of the contract's counted tables (ShellFolder, ShellStream, DynPidlArray).
//
// A holder made from a pointer takes over a reference the caller already has (a new object, the
// result of an out parameter); AddRefTo shares an object someone else keeps. Copies add a reference,
// moves do not, and each holder releases what it holds once. Where the contract moves a reference
// elsewhere (a ShellFolder* returned through an out parameter, a stream handed to CloseStream), Detach
// gives it up.
#pragma once

#include <utility>

namespace platform {

template <typename T> class Ref {
  public:
    Ref() noexcept = default;
    explicit Ref(T* object) noexcept : m_object(object) {}
    ~Ref() { Reset(); }
    Ref(const Ref& other) noexcept : m_object(other.m_object) {
        if (m_object) m_object->AddRef();
    }
    Ref(Ref&& other) noexcept : m_object(other.Detach()) {}
    Ref& operator=(const Ref& other) noexcept {
        Ref copy(other);
        std::swap(m_object, copy.m_object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref moved(std::move(other));
        std::swap(m_object, moved.m_object);
        return *this;
    }

    // A holder of its own for an object that stays referenced elsewhere.
    static Ref AddRefTo(T* object) noexcept {
        if (object) object->AddRef();
        return Ref(object);
    }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Releases what is held and takes over `object` (without adding a reference).
    void Reset(T* object = nullptr) noexcept {
        T* old = m_object;
        m_object = object;
        if (old) old->Release();
    }
    // Hands the reference to the caller, who releases it from now on.
    [[nodiscard]] T* Detach() noexcept {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    // For a call that returns an object through an out parameter: releases what is held first.
    T** Put() noexcept {
        Reset();
        return &m_object;
    }
    // The same for calls that take void** (CoCreateInstance, QueryInterface).
    void** PutVoid() noexcept {
        Reset();
        return reinterpret_cast<void**>(&m_object);
    }

  private:
    T* m_object = nullptr;
};

} // namespace platform
