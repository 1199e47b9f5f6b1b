/*
 * Opens a library with dlopen and looks up functions in it with dlsym, turning a failure of either
 * into an AppError that names the library.
 */
#include "core/utils/shared_library.h"

#include "core/utils/app_error.h"

#include <dlfcn.h>

namespace shared_library {

void *open(std::initializer_list<const char *> fileNames, const QString &what)
{
    QString reason;
    for (const char *fileName : fileNames) {
        // Local: its symbols serve only the pointers bound from it.
        if (void *library = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
            return library;
        // Only the first failure's text is kept: if both of two names fail, the message gives the
        // loader's reason for the first.
        if (const char *error = ::dlerror(); error && reason.isEmpty())
            reason = QString::fromLocal8Bit(error);
    }
    throw AppError::io(QStringLiteral("Не удалось загрузить библиотеку %1: %2").arg(what, reason));
}

void *symbol(void *library, const char *name, const QString &what)
{
    ::dlerror();
    void *address = ::dlsym(library, name);
    if (!address)
        throw AppError::io(QStringLiteral("В библиотеке %1 нет функции %2").arg(what, QString::fromLatin1(name)));
    return address;
}

} // namespace shared_library
