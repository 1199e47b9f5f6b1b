#pragma once

#include <QString>
#include <memory>

class AppContext;
class OrvantaRouter;

// "/table-structure-review/:batchId": the review of one structural-edit batch.
void registerTableStructureRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);

QString tableStructureReviewPath(const QString &batchId);
