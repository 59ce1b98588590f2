#pragma once

/** A process-wide service that tests can replace. get() gives the installed
    override, else the real one (a default-constructed Service, made on first
    use); ScopedOverride installs another for its lifetime. Message thread only. */
template <typename Service>
class ReplaceableService
{
public:
    /** The service in force: an installed override, else the real one. */
    static Service& get()
    {
        if (auto* s = installed())
            return *s;

        static Service real;
        return real;
    }

    /** Installs a service for its lifetime. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (Service& service) : previous (installed()) { installed() = &service; }
        ~ScopedOverride() { installed() = previous; }

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        Service* previous;
    };

private:
    static Service*& installed()
    {
        static Service* service = nullptr;
        return service;
    }
};
