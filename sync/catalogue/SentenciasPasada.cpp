/*
 * Turns the connection's statement cache on for this object's lifetime, but only where its limit
 * was 0.
 */
#include "sync/catalogue/SentenciasPasada.h"

#include "platform/db/StatementCache.h"

TSentenciasPasada::TSentenciasPasada(db::Database& base) : FBase(base), FPuestas(base.StatementCacheLimit() == 0) {
    if (FPuestas) FBase.SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
}

TSentenciasPasada::~TSentenciasPasada() {
    if (FPuestas) FBase.SetStatementCacheLimit(0);
}
