// The margin page. It collects no margin data; it only shows the latest
// margin date box whenever the page comes into view.
#pragma once

void SetLastSinyoDate();
