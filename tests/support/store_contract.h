#pragma once

// The harness of the contract suites: one suite of cases runs over the local
// form of a store and over its remote form (through a real server on
// 127.0.0.1), and where the two differ on purpose the suite says so once, in
// its table of deliberate differences, instead of in ifs spread over the
// cases.
//
//   struct ReportFormsContract {
//       using Stores = ReportFormsTestStores;      // built per case from a StoreKind
//       struct Behaviour {                         // what may differ, one field each
//           bool tableNamesIgnoreCase;
//       };
//       static const DeliberateDifferences<Behaviour> differences;
//   };
//   const DeliberateDifferences<ReportFormsContract::Behaviour> ReportFormsContract::differences{
//       .local = {.tableNamesIgnoreCase = false},
//       .remote = {.tableNamesIgnoreCase = true},   // the remote store filters the names itself
//   };
//   class ReportFormsContractTest : public StoreContractTest<ReportFormsContract> {};
//   INSTANTIATE_STORE_CONTRACT(ReportFormsContractTest);
//
// A case reads behaviour().tableNamesIgnoreCase; it never asks which kind of
// store it has. An operation one form does not offer is a `bool` of the
// table, and the case checks the refusal or ends with
// SKIP_UNLESS_BEHAVIOUR(behaviour().x, "why").

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The two forms of a store a contract suite runs over.
enum class StoreKind { local, remote };

inline const char *storeKindName(StoreKind kind)
{
    return kind == StoreKind::local ? "Local" : "Remote";
}

// Every way the two forms of a store are meant to differ, as one record of
// the behaviour each form has.
template <typename Behaviour>
struct DeliberateDifferences {
    Behaviour local;
    Behaviour remote;

    const Behaviour &of(StoreKind kind) const { return kind == StoreKind::local ? local : remote; }
};

// The Stores of a suite whose two forms are two classes over one base (each
// making its store, its server or fixture year, in its constructor).
template <typename Base, typename Local, typename Remote>
class StoresByKind {
public:
    explicit StoresByKind(StoreKind kind)
        : _store(kind == StoreKind::local ? std::unique_ptr<Base>(std::make_unique<Local>())
                                          : std::unique_ptr<Base>(std::make_unique<Remote>()))
    {
    }
    Base &store() { return *_store; }

private:
    std::unique_ptr<Base> _store;
};

// The behaviour of a suite whose stores do not differ anywhere.
struct NoDeliberateDifferences {};

// The fixture of a contract suite: the Contract names its Stores (made from
// a StoreKind for every case, torn down after it) and its differences.
template <typename Contract>
class StoreContractTest : public ::testing::TestWithParam<StoreKind> {
protected:
    using Stores = typename Contract::Stores;
    using Behaviour = typename Contract::Behaviour;

    void SetUp() override { stores = std::make_unique<Stores>(GetParam()); }
    void TearDown() override { stores.reset(); }

    StoreKind kind() const { return GetParam(); }
    // What this form of the store does where the forms differ on purpose.
    static const Behaviour &behaviourOf(StoreKind kind) { return Contract::differences.of(kind); }
    const Behaviour &behaviour() const { return behaviourOf(GetParam()); }

    std::unique_ptr<Stores> stores;
};

// Runs every case of a suite over both forms; CTest names them
// "Stores/<Suite>.<Case>/Local" and ".../Remote".
#define INSTANTIATE_STORE_CONTRACT(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values(StoreKind::local, StoreKind::remote),                   \
                             [](const auto &info) { return std::string(storeKindName(info.param)); })

// Ends a case whose behaviour this form of the store does not have.
#define SKIP_UNLESS_BEHAVIOUR(has, why)                                                                               \
    do {                                                                                                              \
        if (!(has))                                                                                                   \
            GTEST_SKIP() << "a deliberate difference: " << (why);                                                     \
    } while (0)

// Whether a call was refused with the not-found error: the local store
// throws it for an id the year does not hold, the remote store when the
// server answered 404. Any other outcome is named in the failure.
inline ::testing::AssertionResult refusedAsNotFound(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &e) {
        if (e.kind() == AppError::Kind::NotFound)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "refused, but not as not found: " << e.message().toStdString();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << "failed with " << e.what();
    }
    return ::testing::AssertionFailure() << "not refused";
}
