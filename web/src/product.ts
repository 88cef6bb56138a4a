/** Build-time identity of the till, as the host reports it. */
export const PRODUCT_TITLE = 'velmora POS';
