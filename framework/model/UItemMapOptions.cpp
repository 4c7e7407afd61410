/*
 * Counts items through the source set and, in a many-to-one run, tells the destination where each
 * item stands.
 */
#include "framework/model/UItemMapOptions.h"

#include "framework/model/UDestSetOptions.h"
#include "framework/model/UNTo1ItemMapOptions.h"
#include "framework/model/USourceSetOptions.h"

int TItemMapOptions::ItemCount() const { return FSourceSet ? FSourceSet->ItemCount() : 0; }

void TNTo1ItemMapOptions::SelectItem(int n) {
    FSourceSet->SelectItem(n);
    TDestOptions* dest = FDestSet->DestOptions();
    dest->InNTo1Run = true;
    // With three items, n = 0 is the first and n = 2 the last; a single item is both.
    dest->IsFirstItem = n == 0;
    dest->IsLastItem = n == FSourceSet->ItemCount() - 1;
}
