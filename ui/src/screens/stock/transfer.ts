// A stock transfer as the screens hold it.

export interface StockTransfer {
  id: string;
  transferDate: string;
  productId: string;
  fromGestiuneId: string;
  toGestiuneId: string;
  qty: string;
  unitCost: string;
  value: string;
  transferRef: string | null;
  notes: string | null;
}
