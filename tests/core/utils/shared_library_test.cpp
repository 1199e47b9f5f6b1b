// Libraries opened on first use: a missing file or function is a Russian
// error naming it, and each lazy library opens and answers through its table.
#include "core/utils/app_error.h"
#include "core/utils/crypto_library.h"
#include "core/utils/shared_library.h"
#include "core/utils/zip_library.h"

#include <gtest/gtest.h>

namespace {

// Gives the message of the AppError that the call throws, or an empty string when it returns
// normally. Other exception types pass through and fail the test. The checks look for non-empty
// text, so a call that does not throw cannot satisfy them.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SharedLibraryTest, AMissingLibraryOrFunctionIsARussianErrorNamingIt)
{
    const QString missingFile = errorOf([] { shared_library::open({"liborvanta-absent.so.1", "liborvanta-absent.so.2"}, QStringLiteral("libabsent")); });
    EXPECT_TRUE(missingFile.startsWith(QStringLiteral("Не удалось загрузить библиотеку libabsent: "))) << missingFile.toStdString();
    EXPECT_TRUE(missingFile.contains(QStringLiteral("liborvanta-absent.so.1"))) << missingFile.toStdString();

    // Version 4 or 5 of libzip must be installed here. The handle is used again below, so that the
    // symbol lookup fails for the function alone.
    void *zip = shared_library::open({"liborvanta-absent.so.1", "libzip.so.4", "libzip.so.5"}, QStringLiteral("libzip"));
    ASSERT_NE(zip, nullptr) << "a later name is tried when the first is missing";
    EXPECT_EQ(errorOf([zip] { shared_library::symbol(zip, "zip_no_such_function", QStringLiteral("libzip")); }),
              QStringLiteral("В библиотеке libzip нет функции zip_no_such_function"));
}

TEST(SharedLibraryTest, EachLazyLibraryOpensOnItsFirstUse)
{
    const bool zipBefore = ZipLibrary::isLoaded();
    const bool cryptoBefore = CryptoLibrary::isLoaded();
    // Loading holds for the whole process, so the checks for "not loaded yet" mean something only
    // while neither library is open.
    if (zipBefore || cryptoBefore)
        GTEST_SKIP() << "an earlier case of this run opened one";
    zip_error_t error;
    zipLib().zip_error_init_with_code(&error, ZIP_ER_NOENT);
    EXPECT_TRUE(ZipLibrary::isLoaded());
    EXPECT_STRNE(zipLib().zip_error_strerror(&error), "");
    zipLib().zip_error_fini(&error);

    // Using libzip must not have opened the crypto library.
    EXPECT_FALSE(CryptoLibrary::isLoaded());
    const CryptoLibrary &crypto = CryptoLibrary::get();
    EXPECT_TRUE(CryptoLibrary::isLoaded());
    EXPECT_NE(crypto.EVP_sha256(), nullptr);
}
