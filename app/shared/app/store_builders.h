#pragma once

#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/app/repository_builder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <typeinfo>

class OrvantaApiClient;
class YearPairHolder;

// What the stores of the desktop program are built over: the open year pair
// of this machine (local) or the API client (remote).
struct OrvantaRepositorySources {
    OrvantaDataSourceMode mode;
    // Remote mode.
    std::shared_ptr<OrvantaApiClient> apiClient;
    // Local mode: the pair open now.
    std::shared_ptr<YearPairHolder> pair;
    QString applicationRoot;
};

// A store that borrows a connection or the client by reference, kept
// together with what keeps that connection alive.
template <typename Store, typename Owner, typename Make>
std::shared_ptr<Store> storeOver(std::shared_ptr<Owner> owner, Make make)
{
    struct Holder {
        std::shared_ptr<Owner> owner;
        std::unique_ptr<Store> store;
    };
    auto holder = std::make_shared<Holder>();
    holder->owner = std::move(owner);
    holder->store.reset(make(*holder->owner));
    Store *raw = holder->store.get();
    return std::shared_ptr<Store>(std::move(holder), raw);
}

// Where each feature provides the builders of its stores (its
// provide<Feature>Stores function, called by the desktop's repository
// factory). A feature names both forms of a store; the mode chosen once for
// the whole program decides which one the builder runs, so no screen and no
// store ever asks for the mode.
class StoreBuilders {
public:
    StoreBuilders(AppContext &context, OrvantaRepositorySources sources)
        : _context(context), _sources(std::move(sources))
    {
    }

    bool remote() const { return _sources.mode.remote; }
    // Only the builders of the mode's own form may use these.
    const std::shared_ptr<OrvantaApiClient> &api() const { return _sources.apiClient; }
    const std::shared_ptr<YearPairHolder> &pair() const { return _sources.pair; }
    const QString &applicationRoot() const { return _sources.applicationRoot; }
    AppContext &context() const { return _context; }

    template <typename Store>
    void provide(std::function<std::shared_ptr<Store>()> local, std::function<std::shared_ptr<Store>()> viaServer)
    {
        auto builder = std::make_shared<RepositoryBuilder<Store>>();
        builder->build = remote() ? std::move(viaServer) : std::move(local);
        _context.provide<RepositoryBuilder<Store>>(std::move(builder));
        _provided << QString::fromLatin1(typeid(Store).name());
    }

    // The stores provided so far (their type names), in order.
    const QStringList &provided() const { return _provided; }

private:
    AppContext &_context;
    OrvantaRepositorySources _sources;
    QStringList _provided;
};
