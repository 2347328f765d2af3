/* parallel_script.cpp -- formatting a set's statements on helper threads,
 * written in order by the caller. An item holds at most SLOT_RECORDS
 * records, so its statements always fit one slot: for the table, a run of
 * consecutive pieces of the walk (compact_split_walk) counted by the
 * pieces' heights; for the array, a stretch of SLOT_RECORDS consecutive
 * records. Item i is formatted into slot i % SLOTS, and no item is taken
 * before the one SLOTS places earlier has been written. */
#include "parallel_script.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>

namespace {

enum { SLOT_RECORDS = 1 << 14, WHOLE_RECORDS_MAX = SLOT_RECORDS / 2, SLOTS = 8, WRITERS_MAX = 8 };

struct script_item {
    int64_t first_piece;
    int64_t piece_count;
};

struct script_slot {
    char *data; /* SLOT_RECORDS * STATEMENT_MAX bytes */
    size_t used;
    bool ready; /* formatted, not yet written */
};

/* The shared state of one parallel write; next_item, written and the
 * slots' ready flags change only under lock. */
struct parallel_write {
    statement_fn statement;
    const void *context; /* read by every helper */
    const compact_table *table; /* the set: the table, its pieces and items */
    compact_piece *pieces;
    script_item *items;
    const append_array *array; /* or the array, item i its i-th stretch */
    int64_t item_count;
    script_slot slots[SLOTS];
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int64_t next_item; /* the next item a helper takes */
    int64_t written;   /* items written to the script */
};

void format_item(parallel_write *w, const script_item &item, script_slot *slot) {
    char *to = slot->data;
    statement_fn statement = w->statement;
    const void *context = w->context;
    auto visit = [&to, statement, context](const void *record) {
        to = statement(to, record, context);
    };
    for (int64_t p = item.first_piece; p < item.first_piece + item.piece_count; ++p)
        compact_walk_piece_with(w->table, &w->pieces[p], visit);
    slot->used = static_cast<size_t>(to - slot->data);
}

void format_stretch(parallel_write *w, int64_t i, script_slot *slot) {
    char *to = slot->data;
    statement_fn statement = w->statement;
    const void *context = w->context;
    auto visit = [&to, statement, context](const void *record) {
        to = statement(to, record, context);
    };
    int32_t first = static_cast<int32_t>(i * SLOT_RECORDS);
    int32_t left = w->array->count - first;
    append_array_walk_range_with(w->array, first, left < SLOT_RECORDS ? left : SLOT_RECORDS,
                                 visit);
    slot->used = static_cast<size_t>(to - slot->data);
}

/* A helper: takes the next item while its slot is free, until none is left. */
void *format_items(void *argument) {
    parallel_write *w = static_cast<parallel_write *>(argument);
    for (;;) {
        pthread_mutex_lock(&w->lock);
        while (w->next_item < w->item_count && w->next_item >= w->written + SLOTS)
            pthread_cond_wait(&w->changed, &w->lock);
        if (w->next_item >= w->item_count) {
            pthread_mutex_unlock(&w->lock);
            return nullptr;
        }
        int64_t i = w->next_item++;
        pthread_mutex_unlock(&w->lock);
        script_slot *slot = &w->slots[i % SLOTS];
        if (w->table != nullptr)
            format_item(w, w->items[i], slot);
        else
            format_stretch(w, i, slot);
        pthread_mutex_lock(&w->lock);
        slot->ready = true;
        pthread_cond_broadcast(&w->changed);
        pthread_mutex_unlock(&w->lock);
    }
}

/* Groups consecutive pieces into items; answers the number of items. */
int64_t group_items(const compact_table *table, const compact_piece *pieces, int64_t piece_count,
                    script_item *items) {
    int64_t count = 0, records = 0;
    for (int64_t p = 0; p < piece_count; ++p) {
        int64_t most = pieces[p].whole ? compact_most_entries(table, pieces[p].node) : 1;
        if (count == 0 || records + most > SLOT_RECORDS) {
            items[count++] = script_item{p, 0};
            records = 0;
        }
        items[count - 1].piece_count++;
        records += most;
    }
    return count;
}

/* The slots and tables are optional: they are taken with malloc, and a
 * failure only means the set is written on one thread (no message). */
void release(parallel_write *w) {
    for (script_slot &slot : w->slots) free(slot.data);
    free(w->items);
    free(w->pieces);
}

bool prepare(parallel_write *w) {
    if (w->table != nullptr) {
        /* fewer pieces than records, and a set has fewer than 2^31 */
        size_t piece_count =
            static_cast<size_t>(compact_split_walk(w->table, WHOLE_RECORDS_MAX, nullptr));
        w->pieces = static_cast<compact_piece *>(malloc(sizeof(compact_piece) * piece_count));
        w->items = static_cast<script_item *>(malloc(sizeof(script_item) * piece_count));
        if (w->pieces == nullptr || w->items == nullptr) return false;
        compact_split_walk(w->table, WHOLE_RECORDS_MAX, w->pieces);
        w->item_count =
            group_items(w->table, w->pieces, static_cast<int64_t>(piece_count), w->items);
    } else {
        w->item_count = (int64_t{w->array->count} + SLOT_RECORDS - 1) / SLOT_RECORDS;
    }
    for (script_slot &slot : w->slots) {
        slot.data = static_cast<char *>(malloc(size_t{SLOT_RECORDS} * STATEMENT_MAX));
        if (slot.data == nullptr) return false;
    }
    return true;
}

/* The helpers format the items of w's set while this thread writes them. */
bool write_in_parallel(script_buffer *script, parallel_write &w, int helpers) {
    if (helpers > WRITERS_MAX) helpers = WRITERS_MAX;
    if (!prepare(&w) || pthread_mutex_init(&w.lock, nullptr) != 0) {
        release(&w);
        return false;
    }
    if (pthread_cond_init(&w.changed, nullptr) != 0) {
        pthread_mutex_destroy(&w.lock);
        release(&w);
        return false;
    }
    pthread_t writers[WRITERS_MAX];
    int started = 0;
    while (started < helpers && pthread_create(&writers[started], nullptr, format_items, &w) == 0)
        ++started;
    if (started > 0) {
        for (int64_t i = 0; i < w.item_count; ++i) {
            script_slot *slot = &w.slots[i % SLOTS];
            pthread_mutex_lock(&w.lock);
            while (!slot->ready) pthread_cond_wait(&w.changed, &w.lock);
            pthread_mutex_unlock(&w.lock);
            buffer_text(script, slot->data, slot->used);
            pthread_mutex_lock(&w.lock);
            slot->ready = false;
            w.written = i + 1;
            pthread_cond_broadcast(&w.changed);
            pthread_mutex_unlock(&w.lock);
        }
        for (int t = 0; t < started; ++t) pthread_join(writers[t], nullptr);
    }
    pthread_cond_destroy(&w.changed);
    pthread_mutex_destroy(&w.lock);
    release(&w);
    return started > 0;
}

} // namespace

bool write_table_in_parallel(script_buffer *script, const compact_table *table,
                             statement_fn statement, const void *context, int helpers) {
    if (helpers <= 0 || table == nullptr || compact_count(table) < PARALLEL_SET_MIN) return false;
    parallel_write w = {};
    w.statement = statement;
    w.context = context;
    w.table = table;
    return write_in_parallel(script, w, helpers);
}

bool write_array_in_parallel(script_buffer *script, const append_array *array,
                             statement_fn statement, const void *context, int helpers) {
    if (helpers <= 0 || array->count < PARALLEL_SET_MIN) return false;
    parallel_write w = {};
    w.statement = statement;
    w.context = context;
    w.array = array;
    return write_in_parallel(script, w, helpers);
}
