// Data clause values gathered over the source rows of one result.
#include <cstdlib>

#include "core/memory.h"
#include "objects/objengine.h"
#include "tables/storedexpr.h"

namespace {

bool Aggregated(const DataItem* it) {
    return it->aggregate != kDataPlain;
}

// An empty cell gives false and leaves x untouched, so callers that start x at 0 count a missing
// value as 0.
bool Number(const ValueCell* v, double* x) {
    return v->type != kValNone && ValueToDouble(v, x);
}

void SetNumber(ValueCell* v, double x) {
    FreeValue(v);
    MakeNumberValue(x, kValFloat, v);
}

}  // namespace

// Call before the first DataAggregateRow of a group. Aggregated items start at a numeric 0 so that
// rows can be added at once, while plain items stay empty.
void DataReset(DataItem* list) {
    for (DataItem* it = list; it; it = it->next) {
        FreeValue(&it->value);
        it->value = ValueCell{};
        if (Aggregated(it)) SetNumber(&it->value, 0);
    }
}

// The first flag makes a minimum or maximum replace the 0 that DataReset stored; without it the
// minimum of 5 and 8 would stay 0.
void DataAggregateRow(DataItem* list, int first) {
    for (DataItem* it = list; it; it = it->next) {
        if (it->aggregate == kDataCount) {
            double n = 0;
            Number(&it->value, &n);
            SetNumber(&it->value, n + 1);
            continue;
        }
        ValueCell v{};
        if (!it->code || !StoredExprEvaluate(it->code, &v)) {
            // An expression that cannot be evaluated leaves the item as it was.
            FreeValue(&v);
            // The weight item is skipped together with its value, or the loop would treat it as an
            // item of its own.
            if (it->aggregate == kDataWtAvg && it->next) it = it->next;
            continue;
        }
        double x = 0, acc = 0;
        switch (it->aggregate) {
            case kDataPlain:
                if (first) {
                    FreeValue(&it->value);
                    CopyValue(&it->value, &v);
                }
                break;
            case kDataMin:
            case kDataMax:
                if (Number(&v, &x)) {
                    bool take =
                        first || !Number(&it->value, &acc) || (it->aggregate == kDataMin ? x < acc : x > acc);
                    if (take) SetNumber(&it->value, x);
                }
                break;
            case kDataSum:
            case kDataAvg:
            case kDataProportion:
                if (Number(&v, &x)) {
                    Number(&it->value, &acc);
                    SetNumber(&it->value, acc + x);
                }
                break;
            case kDataWtAvg: {
                DataItem* w = it->next;
                ValueCell wv{};
                double weight = 0;
                // Value and weight must both be numbers, otherwise neither total changes. Values
                // 10 and 20 with weights 1 and 3 leave 70 here and 4 in the weight item, which
                // DataFinish turns into 17.5.
                if (w && Number(&v, &x) && w->code && StoredExprEvaluate(w->code, &wv) &&
                    Number(&wv, &weight)) {
                    Number(&it->value, &acc);
                    SetNumber(&it->value, acc + x * weight);
                    double ws = 0;
                    Number(&w->value, &ws);
                    SetNumber(&w->value, ws + weight);
                }
                FreeValue(&wv);
                if (w) it = w;  // the weight item is consumed here
                break;
            }
            default:
                break;
        }
        FreeValue(&v);
    }
}

// Turns running totals into results, so it must run once per set of totals: a second call would
// divide again. A weight total of 0 leaves the weighted sum undivided.
void DataFinish(DataItem* list, std::int32_t count) {
    for (DataItem* it = list; it; it = it->next) {
        double x = 0;
        if (it->aggregate == kDataAvg && count > 0 && Number(&it->value, &x)) {
            SetNumber(&it->value, x / count);
        } else if (it->aggregate == kDataWtAvg && it->next) {
            double w = 0;
            if (Number(&it->next->value, &w) && w != 0 && Number(&it->value, &x))
                SetNumber(&it->value, x / w);
            it = it->next;
        }
    }
}

// Scales only the proportional items: a total of 200 with a share of 0.25 becomes 50.
void DataProportion(DataItem* list, double share) {
    for (DataItem* it = list; it; it = it->next) {
        double x = 0;
        if (it->aggregate == kDataProportion && Number(&it->value, &x)) SetNumber(&it->value, x * share);
    }
}

void DataTakeRow(DataItem* list) {
    for (DataItem* it = list; it; it = it->next) {
        ValueCell v{};
        if (it->code && StoredExprEvaluate(it->code, &v)) {
            FreeValue(&it->value);
            // The cell's content moves into the item, so v must not be freed on this path. When
            // evaluation fails, the item keeps its earlier value.
            it->value = v;
        } else {
            FreeValue(&v);
        }
    }
}

// Frees each item with its expression and value, and leaves the caller's list pointer null.
void DataFree(DataItem** list) {
    if (!list) return;
    while (DataItem* it = *list) {
        *list = it->next;
        if (it->code) FreeHandle(&it->code);
        FreeValue(&it->value);
        std::free(it);
    }
}
