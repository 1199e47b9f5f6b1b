#pragma once

#include "features/methodology_documents/data/methodology_storage.h"
#include "features/methodology_documents/domain/docx_to_markdown_converter.h"
#include "features/methodology_documents/domain/txt_to_markdown_converter.h"

#include <QString>

struct MethodologyConversionResult {
    QString outputPath;
};

// One .docx or .txt methodology into a new Markdown file of the year's
// folder (never over an existing one). Synchronous: run it off the UI thread.
class MethodologyConversionService {
public:
    explicit MethodologyConversionService(MethodologyStorage storage) : _storage(std::move(storage)) {}

    const MethodologyStorage &storage() const { return _storage; }

    // Throws AppError: "Файл не найден: <path>", "Расширение
    // «…» не поддерживается (только .docx, .txt)", the converters' failures,
    // "Конвертация завершилась без содержимого (пустой результат)" (nothing
    // written), or the file system's.
    MethodologyConversionResult convertFile(const QString &sourcePath, int year) const;

private:
    MethodologyStorage _storage;
    DocxToMarkdownConverter _docx;
    TxtToMarkdownConverter _txt;
};
