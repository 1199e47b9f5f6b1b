#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class AppLogger;
class OrvantaRouter;

// What a screen receives from the program: the services its route provides
// (repository factory, session data, settings, repositories of a shell …),
// the logger, the router and the notice channel. Scopes nest: a shell route
// provides its repositories in a child scope, and a look-up walks outwards
// to the nearest scope that provides the type.
class AppContext {
public:
    AppContext() = default;
    explicit AppContext(std::shared_ptr<const AppContext> parent) : _parent(std::move(parent)) {}

    // A child scope over this one (kept alive by the child).
    static std::shared_ptr<AppContext> childOf(const std::shared_ptr<const AppContext> &parent)
    {
        return std::make_shared<AppContext>(parent);
    }

    template <typename T>
    void provide(std::shared_ptr<T> service)
    {
        _services[std::type_index(typeid(T))] = std::shared_ptr<void>(std::move(service));
    }

    // Provides a service created when it is first read (a route's view
    // model is made when its screen first asks for it).
    template <typename T>
    void provideLazy(std::function<std::shared_ptr<T>()> factory)
    {
        _factories[std::type_index(typeid(T))] = [factory = std::move(factory)]() {
            return std::shared_ptr<void>(factory());
        };
    }

    // The nearest provided instance, or null.
    template <typename T>
    std::shared_ptr<T> find() const
    {
        const std::type_index key(typeid(T));
        for (const AppContext *c = this; c; c = c->_parent.get()) {
            if (auto it = c->_services.find(key); it != c->_services.end())
                return std::static_pointer_cast<T>(it->second);
            if (auto f = c->_factories.find(key); f != c->_factories.end()) {
                auto made = f->second();
                c->_services[key] = made;
                return std::static_pointer_cast<T>(made);
            }
        }
        return nullptr;
    }

    // The nearest provided instance; throws AppError naming the type when none.
    template <typename T>
    std::shared_ptr<T> get() const
    {
        if (auto s = find<T>())
            return s;
        throwMissing(typeid(T).name());
    }

    void setRouter(OrvantaRouter *router);
    // The router of this scope or of the nearest outer one.
    OrvantaRouter *router() const;

    AppLogger &logger() const;

    // Shows a short message to the user (the 4-second notice of the window).
    using NoticeSink = std::function<void(const QString &)>;
    void setNoticeSink(NoticeSink sink) { _notice = std::move(sink); }
    void showNotice(const QString &text) const;

    const std::shared_ptr<const AppContext> &parent() const { return _parent; }

private:
    [[noreturn]] static void throwMissing(const char *typeName);

    std::shared_ptr<const AppContext> _parent;
    mutable std::map<std::type_index, std::shared_ptr<void>> _services;
    std::map<std::type_index, std::function<std::shared_ptr<void>()>> _factories;
    QPointer<OrvantaRouter> _router;
    NoticeSink _notice;
};
